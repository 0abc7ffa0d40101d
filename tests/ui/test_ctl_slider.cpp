/*
 * Checks a slider's signed value, the text of its tip and the scroll notices its parent receives.
 * The parent answers tip requests with a fixed text of its own, so the text shown tells whether
 * the slider or the parent supplied it. A drag is imitated by setting the Qt slider's down state,
 * which shows and hides the tip and also produces scroll notices.
 */
#include <QSlider>
#include <QWidget>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/LCSliderCtrl.h"

namespace {
using AppFirst = UiTestApp;

// Records scroll notices; answers the tip's text requests with its own text.
class SliderParent : public CWndWidget {
public:
    SliderParent()
    {
        auto* w = new QWidget;
        w->resize(300, 200);
        Attach(w, 0, true);
    }
    // Scroll messages are recorded and still passed to the base class, while a text request is
    // answered here and goes no further.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL)
            scrolls.emplace_back(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTA) {
            ++textRequests;
            // A string literal outlives the call, so the tip can read the pointer after this
            // handler returns.
            reinterpret_cast<NMTTDISPINFOA*>(lParam)->lpszText = "от окна";
            return TRUE;
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WORD, HWND>> scrolls;
    int textRequests = 0;
};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TBS_TOOLTIPS asks for the tip control that the check at the end of SetUp requires.
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_TOOLTIPS, RECT{10, 10, 150, 30}, &parent, 1558));
        slider.SetRange(0, 100);
        slider.SetPos(30);
        ASSERT_NE(slider.GetToolTips(), nullptr);
    }
    void Drag(bool down) { slider.GetSlider()->setSliderDown(down); }
    const std::string& TipText() { return slider.GetToolTips()->GetShownText(); }
    AppFirst app;
    SliderParent parent;
    LCSliderCtrl slider;
};

TEST_F(SliderTest, InvertedValueAndItsTip)
{
    // Inverted means negated: position 30 reads as -30, and setting the value -10 below gives
    // position 10.
    slider.m_bInverted = true;
    EXPECT_EQ(slider.GetValue(), -30);
    slider.EnableValueTip();
    Drag(true);
    EXPECT_TRUE(slider.GetToolTips()->IsShown());
    EXPECT_EQ(TipText(), "-30");
    // The tip is up during the drag, and its text follows a position set by the program at once.
    slider.SetPos(45);
    EXPECT_EQ(TipText(), "-45");
    Drag(false);
    EXPECT_FALSE(slider.GetToolTips()->IsShown());
    EXPECT_EQ(parent.textRequests, 0);

    slider.SetValue(-10);
    EXPECT_EQ(slider.GetPos(), 10);
}

TEST_F(SliderTest, TipTextOwnersSwitch)
{
    // Without the value tip the slider writes its position.
    Drag(true);
    EXPECT_EQ(TipText(), "30");
    Drag(false);

    // Enabled twice and disabled once: the parent has the requests again.
    slider.EnableValueTip();
    slider.EnableValueTip();
    // The second enable must not save the slider itself as the earlier owner, or one disable could
    // not give the requests back to the parent.
    EXPECT_EQ(slider.m_hSavedNotify, parent.m_hWnd);
    slider.DisableValueTip();
    EXPECT_EQ(slider.m_hSavedNotify, nullptr);
    TOOLINFOA ti{};
    ti.uId = reinterpret_cast<UINT_PTR>(slider.m_hWnd);
    ASSERT_TRUE(slider.GetToolTips()->GetToolInfo(&ti));
    EXPECT_EQ(ti.hwnd, parent.m_hWnd);
    EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKA);
    Drag(true);
    EXPECT_EQ(TipText(), "от окна");
    EXPECT_EQ(parent.textRequests, 1);
    Drag(false);

    // A request for a tool that is not a window is not the slider's to answer.
    NMTTDISPINFOA info{};
    info.hdr = NMHDR{nullptr, 5, TTN_NEEDTEXTA};
    EXPECT_EQ(::SendMessage(slider.m_hWnd, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&info)), 0);
    // The buffer was zeroed by the initializer, so an empty first character shows that no text was
    // written.
    EXPECT_EQ(info.szText[0], '\0');
}

TEST_F(SliderTest, UserChangesReachTheParent)
{
    slider.GetSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    slider.GetSlider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    Drag(true);
    Drag(false);
    // Each user action gives its own code followed by TB_ENDTRACK. The drag never moves the thumb,
    // yet it still reports a thumb position.
    const std::vector<std::pair<WORD, HWND>> expected = {
        {TB_LINEDOWN, slider.m_hWnd},      {TB_ENDTRACK, slider.m_hWnd}, {TB_PAGEUP, slider.m_hWnd},
        {TB_ENDTRACK, slider.m_hWnd},      {TB_THUMBPOSITION, slider.m_hWnd}, {TB_ENDTRACK, slider.m_hWnd},
    };
    EXPECT_EQ(parent.scrolls, expected);
    // Positions set by the program are not reported.
    parent.scrolls.clear();
    slider.SetPos(80);
    // Position 80 lies outside the new range, so the change also forces the position down, and
    // even that stays silent.
    slider.SetRange(0, 50);
    EXPECT_TRUE(parent.scrolls.empty());
}
}  // namespace
