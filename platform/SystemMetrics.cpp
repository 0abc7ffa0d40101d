/*
 * Serves a few fixed metrics and colours, plus a screen size from a replaceable callback kept
 * under a mutex.
 */
#include "platform/SystemMetrics.h"

#include <mutex>

namespace {
std::mutex g_mutex;
ScreenSizeSource g_screen;

int ScreenMetric(bool width)
{
    // The callback is copied under the lock and called after its release, so one that calls
    // SetScreenSizeSource itself does not deadlock.
    ScreenSizeSource source;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        source = g_screen;
    }
    int cx = 0, cy = 0;
    if (!source || !source(cx, cy))
        return 0;
    return width ? cx : cy;
}
}  // namespace

void SetScreenSizeSource(ScreenSizeSource source)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_screen = std::move(source);
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXSCREEN: return ScreenMetric(true);
    case SM_CYSCREEN: return ScreenMetric(false);
    default: return 0;
    }
}

COLORREF GetSysColor(int index)
{
    return index == COLOR_BTNFACE ? RGB(240, 240, 240) : RGB(0, 0, 0);
}
