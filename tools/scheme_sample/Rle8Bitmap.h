// Writes an image of at most 256 colours as an 8-bit palette bitmap file compressed with run lengths
// (BI_RLE8, bottom-up rows): flat site plans stay small.
#pragma once

#include <string>
#include <vector>

#include <QImage>

// The file's bytes; false (with the reason) when the image holds more than 256 colours.
bool EncodeRle8Bitmap(const QImage& image, std::vector<unsigned char>& out, std::string& error);
