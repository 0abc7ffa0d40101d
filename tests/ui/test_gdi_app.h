// The application object the drawing tests need (created once, offscreen), and the saving of what
// they draw.
#pragma once

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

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

// Saves the image as a PNG file of the name in a folder of this run's own (runs side by side share
// nothing) and reads it back; true when the file holds the image.
inline bool SavedAsPng(const QImage& image, const char* name)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString path = folder.filePath(QString::fromLatin1(name));
    QImage back;
    return image.save(path, "PNG") && back.load(path, "PNG") && back.convertToFormat(image.format()) == image;
}
