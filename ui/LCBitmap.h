// An off-screen bitmap (32-bit RGB image) that may come from a bitmap file.
#pragma once

#include <string>

#include <QImage>

#include "platform/WinTypes.h"

class LCBitmap {
public:
    LCBitmap() = default;
    virtual ~LCBitmap();
    LCBitmap(const LCBitmap&) = delete;
    LCBitmap& operator=(const LCBitmap&) = delete;

    // Loads a bitmap file (path in CP1251); false when it cannot be read as a bitmap, the previous
    // picture is then kept unless it came from a file.
    bool LoadFromFile(const std::string& fileName);
    // Creates a blank (black) bitmap; false for a size that is not positive or when memory runs out.
    bool CreateCompatibleBitmap(int width, int height);
    // Releases the bitmap; true also when there was none.
    bool DeleteObject();

    bool IsNull() const { return m_Image.isNull(); }
    int GetWidth() const { return m_Image.width(); }
    int GetHeight() const { return m_Image.height(); }
    QImage& GetImage() { return m_Image; }
    const QImage& GetImage() const { return m_Image; }

    BYTE m_bLoadedFromFile = 0;

private:
    QImage m_Image;
};
