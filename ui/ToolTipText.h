// The tooltip text request (TTN_NEEDTEXTA) that tooltips send to the windows of their tools.
#pragma once

#include "ui/WinUI.h"

constexpr UINT TTN_NEEDTEXTA = static_cast<UINT>(-520);
constexpr UINT TTF_IDISHWND = 0x0001;

struct NMTTDISPINFOA {
    NMHDR hdr;
    const char* lpszText;
    char szText[80];
    HANDLE hinst;
    UINT uFlags;
    LPARAM lParam;
};
