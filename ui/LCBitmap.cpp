/*
 * Keeps one RGB32 image, filled from a BMP file or created blank, and a flag telling which. Both
 * makers build the new picture in a local QImage and move it into m_Image only once it is valid.
 */
#include "ui/LCBitmap.h"
#include "ui/QtText.h"

#include "platform/Cp1251.h"

LCBitmap::~LCBitmap()
{
    m_bLoadedFromFile = 0;
    m_Image = QImage();
}

bool LCBitmap::LoadFromFile(const std::string& fileName)
{
    if (m_bLoadedFromFile) {
        m_bLoadedFromFile = 0;
        m_Image = QImage();
    }
    QImage loaded;
    if (!loaded.load(QtFromCp1251(fileName), "BMP"))
        return false;
    QImage converted = loaded.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        return false;
    m_Image = std::move(converted);
    m_bLoadedFromFile = 1;
    return true;
}

bool LCBitmap::CreateCompatibleBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // QImage leaves new pixels uninitialised, so the fill is what makes the content defined.
    image.fill(Qt::black);
    m_Image = std::move(image);
    m_bLoadedFromFile = 0;
    return true;
}

bool LCBitmap::DeleteObject()
{
    m_bLoadedFromFile = 0;
    m_Image = QImage();
    return true;
}
