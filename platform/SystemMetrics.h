// System metrics (in place of GetSystemMetrics): fixed values, so that layouts are the same on
// every machine.
#pragma once

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;

// The width of a vertical and the height of a horizontal scroll bar are 17 pixels; other indexes
// give 0.
int GetSystemMetrics(int index);
