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
        // Never destroyed: Qt's own globals may be gone by the time static objects end.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
}
