#include "platform/SystemMetrics.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    default: return 0;
    }
}
