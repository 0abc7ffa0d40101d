// The application object the drawing tests need (created once, offscreen).
#pragma once

#include <QApplication>
#include <QFont>

inline void EnsureGdiTestApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
}
