#include <cstdio>

#include <QLabel>
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/LCToolTipCtrl1.h"

namespace {
using AppFirst = UiTestApp;

// The window the tools belong to: records the tip's notices, answers text requests.
class ToolOwner : public CWndWidget {
public:
    ToolOwner()
    {
        auto* w = new QWidget;
        w->resize(200, 100);
        Attach(w, 0, true);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            codes.push_back(hdr->code);
            if (hdr->code == TTN_NEEDTEXTA) {
                auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
                std::snprintf(info->szText, sizeof(info->szText), "№%u", static_cast<unsigned>(hdr->idFrom));
                return TRUE;
            }
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> codes;
};

void MoveTo(LCToolTipCtrl1& tip, HWND hwnd, int x, int y)
{
    MSG m{hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, POINT{x, y}};
    tip.RelayEvent(&m);
}

TEST(ToolTipTest, RectangleToolsTextsAndActivation)
{
    AppFirst app;
    ToolOwner owner;
    LCToolTipCtrl1 tip;
    ASSERT_TRUE(tip.Create(&owner));
    TOOLINFOA a{};
    a.hwnd = owner.m_hWnd;
    a.uId = 1;
    a.rect = RECT{0, 0, 50, 20};
    char text[] = "Подсказка";
    a.lpszText = text;
    ASSERT_TRUE(tip.AddTool(&a));
    EXPECT_FALSE(tip.AddTool(&a));  // the same tool twice
    TOOLINFOA b = a;
    b.uId = 2;
    b.rect = RECT{60, 0, 120, 20};
    b.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(tip.AddTool(&b));
    EXPECT_EQ(tip.SetMaxTipWidth(300), -1);
    EXPECT_EQ(tip.GetMaxTipWidth(), 300);

    MoveTo(tip, owner.m_hWnd, 10, 10);
    tip.Popup();
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetShownText(), "Подсказка");
    EXPECT_EQ(owner.codes, (std::vector<UINT>{TTN_SHOW}));

    // Onto the callback tool: the first tip goes, the owner supplies the next text.
    owner.codes.clear();
    MoveTo(tip, owner.m_hWnd, 70, 10);
    EXPECT_FALSE(tip.IsShown());
    tip.Popup();
    EXPECT_EQ(tip.GetShownText(), "№2");
    EXPECT_EQ(owner.codes, (std::vector<UINT>{TTN_POP, TTN_NEEDTEXTA, TTN_SHOW}));

    // Switched off: down at once, and nothing pops up.
    tip.Activate(FALSE);
    EXPECT_FALSE(tip.IsShown());
    MoveTo(tip, owner.m_hWnd, 10, 10);
    tip.Popup();
    EXPECT_FALSE(tip.IsShown());
    tip.Activate(TRUE);

    // A changed text shows on the next pop-up; a removed tool no longer pops up.
    tip.UpdateTipText("Другая", owner.m_hWnd, 1);
    MoveTo(tip, owner.m_hWnd, 11, 10);
    tip.Popup();
    EXPECT_EQ(tip.GetShownText(), "Другая");
    tip.DelTool(owner.m_hWnd, 1);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(tip.GetToolCount(), 1);
    MoveTo(tip, owner.m_hWnd, 12, 10);
    tip.Popup();
    EXPECT_FALSE(tip.IsShown());
}
}  // namespace
