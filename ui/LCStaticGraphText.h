// Texts of the scrolling graph that need no window: the number normaliser of its labels.
#pragma once

#include <string>

// Trims a formatted number in place: leading zeros of the integer part, trailing zeros of the
// fraction (and a bare point), leading zeros of the exponent (and an empty exponent). A text without
// digits becomes "0".
void NormalizeNumberText(std::string& text);
