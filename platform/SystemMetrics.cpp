#include "platform/SystemMetrics.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    default: return 0;
    }
}

COLORREF GetSysColor(int index)
{
    return index == COLOR_BTNFACE ? RGB(240, 240, 240) : RGB(0, 0, 0);
}
