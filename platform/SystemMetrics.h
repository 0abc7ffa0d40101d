// System metrics and colours (in place of GetSystemMetrics and GetSysColor). The scroll-bar sizes and
// the colours are fixed, so that layouts and pictures are the same on every machine; the screen size
// comes from a source the user-interface layer installs (the primary screen), 0 without one.
#pragma once

#include <functional>

#include "platform/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;

// The width of a vertical and the height of a horizontal scroll bar are 17 pixels; the screen size
// is the source's; other indexes give 0.
int GetSystemMetrics(int index);

// The size of the primary screen in pixels; false when there is none. An empty source restores 0.
using ScreenSizeSource = std::function<bool(int& width, int& height)>;
void SetScreenSizeSource(ScreenSizeSource source);

constexpr int COLOR_BTNFACE = 15;

// The button face is (240, 240, 240); other indexes give black.
COLORREF GetSysColor(int index);
