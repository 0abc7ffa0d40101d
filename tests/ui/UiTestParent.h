// A parent window for control tests: a plain widget whose window object hands every message to a
// hook first (the hook answers, or returns -1 to leave the message to the default handling).
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "tests/ui/test_gdi_app.h"
#include "ui/CWndWidget.h"

struct UiTestApp {
    UiTestApp() { EnsureGdiTestApp(); }
};

class UiTestParent : public CWndWidget {
public:
    UiTestParent()
    {
        m_widget.resize(600, 400);
        Attach(&m_widget);
    }
    ~UiTestParent() override { Detach(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_hook) {
            const LRESULT r = m_hook(message, wParam, lParam);
            if (r != -1)
                return r;
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }

    QWidget m_widget;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_hook;
};

// A parent that records the wParam of every WM_COMMAND it gets, and their notice codes.
class UiCommandParent : public UiTestParent {
public:
    UiCommandParent()
    {
        m_hook = [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_COMMAND) {
                commands.push_back(wParam);
                codes.push_back(HIWORD(wParam));
            }
            return -1;
        };
    }
    std::vector<WPARAM> commands;
    std::vector<WORD> codes;
};
