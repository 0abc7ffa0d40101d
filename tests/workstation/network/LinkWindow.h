// The window of a station stand-in in the link tests and benchmarks: made when it is built, it hands
// its WM_TIMER to the station links it holds, and goes last. A class built on it ends its message
// handling and its links in its own destructor, while the host they call is still whole.
#pragma once

#include <memory>

#include "platform/Window.h"
#include "workstation/network/SCStationLinks.h"

class LinkWindow : public CWnd {
public:
    LinkWindow() { CreateHandle(); }
    ~LinkWindow() override { DestroyWindow(); }
    LinkWindow(const LinkWindow&) = delete;
    LinkWindow& operator=(const LinkWindow&) = delete;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER && links)
            links->OnTimer(wParam);
        return 0;
    }

    std::unique_ptr<SCStationLinks> links;
};
