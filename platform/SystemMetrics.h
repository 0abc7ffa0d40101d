// System metrics and colours (in place of GetSystemMetrics and GetSysColor): fixed values, so that
// layouts and pictures are the same on every machine.
#pragma once

#include "platform/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;

// The width of a vertical and the height of a horizontal scroll bar are 17 pixels; other indexes
// give 0.
int GetSystemMetrics(int index);

constexpr int COLOR_BTNFACE = 15;

// The button face is (240, 240, 240); other indexes give black.
COLORREF GetSysColor(int index);
