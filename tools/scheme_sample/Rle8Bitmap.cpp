/*
 * Turns an image into the bytes of a palette bitmap in two passes over the pixels. The first pass
 * gives each distinct colour an index in order of appearance and stops if there are too many. The
 * second looks those indices up again and writes them as runs. Sizes that are known only at the
 * end are written as zeros and patched afterwards.
 */
#include "tools/scheme_sample/Rle8Bitmap.h"

#include <cstdint>
#include <map>

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Set32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool EncodeRle8Bitmap(const QImage& source, std::vector<unsigned char>& out, std::string& error)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    std::map<QRgb, unsigned char> index;
    std::vector<QRgb> palette;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The top byte is forced to 255 so that it cannot split one colour into two entries.
            // The lookups in the second pass must do the same, or index[] would insert a new key
            // with index 0.
            const QRgb c = line[x] | 0xFF000000u;
            if (index.count(c))
                continue;
            // Checked before adding, so indices stay within 0 to 255 and fit one byte. The
            // caller's buffer is still untouched on this return.
            if (palette.size() == 256) {
                error = "more than 256 colours";
                return false;
            }
            index[c] = static_cast<unsigned char>(palette.size());
            palette.push_back(c);
        }
    }

    out.clear();
    // BITMAPFILEHEADER; the size and the data offset are filled in at the end.
    out.push_back('B');
    out.push_back('M');
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // BITMAPINFOHEADER.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 1);  // BI_RLE8
    // This is offset 34: 14 bytes of file header and 20 of the info header come before it.
    const size_t sizeImageAt = out.size();
    Put32(out, 0);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, static_cast<uint32_t>(palette.size()));
    Put32(out, 0);
    for (QRgb c : palette) {
        // Palette entries are stored blue, green, red and a zero byte.
        out.push_back(static_cast<unsigned char>(qBlue(c)));
        out.push_back(static_cast<unsigned char>(qGreen(c)));
        out.push_back(static_cast<unsigned char>(qRed(c)));
        out.push_back(0);
    }
    const size_t dataAt = out.size();
    // Encoded runs only (count 1 to 255, colour index), one row after another from the bottom up.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            const unsigned char c = index[line[x] | 0xFF000000u];
            // The count is one byte, so long runs are split: a 2560-pixel row of one colour
            // becomes ten runs of 255 and one of 10, 22 bytes plus the end mark.
            int n = 1;
            while (x + n < w && n < 255 && index[line[x + n] | 0xFF000000u] == c)
                ++n;
            out.push_back(static_cast<unsigned char>(n));
            out.push_back(c);
            x += n;
        }
        // A count of 0 is the escape that introduces an end mark, which is why a run never has
        // that length.
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of line, or end of bitmap after the top row
    }
    Set32(out, 2, static_cast<uint32_t>(out.size()));
    Set32(out, 10, static_cast<uint32_t>(dataAt));
    Set32(out, sizeImageAt, static_cast<uint32_t>(out.size() - dataAt));
    return true;
}
