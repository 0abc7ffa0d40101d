// Parameter bindings on the controls of a created dialog, on the manual clock: apply delays and
// their restarts, device values during a pending change, clamping, decimal parsing, the undefined
// text, combo lines, inverted sliders, listeners, and the spin driving its buddy edit.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include "tests/devicedlg/DevDlgTestKit.h"

using namespace dlgtest;

namespace {

// The dialog with its writes replaced by a record of when each binding became due.
class TimingDlg : public TestSirvelDlg {
public:
    void StartWrite(SCDevParamRow& row) override { due.push_back({row.GetId(), now}); }
    struct Due {
        UINT id;
        uint64_t at;
    };
    std::vector<Due> due;
    uint64_t now = 0;
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        RegisterTestTemplate();
        UseManualTimerClock(true);
        ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        UseManualTimerClock(false);
    }
    void Advance(uint64_t ms)
    {
        for (uint64_t i = 0; i < ms / 50; ++i) {
            dlg.now += 50;
            AdvanceTimerClock(50);
        }
    }
    void Command(UINT id, WORD code, CWndWidget* ctl)
    {
        SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                    reinterpret_cast<LPARAM>(ctl ? ctl->GetSafeHwnd() : nullptr));
    }
    void Type(CEdit& edit, const char* text)
    {
        edit.SetWindowText(text);
        Command(edit.GetDlgCtrlID(), EN_CHANGE, &edit);
    }
    void Click(UINT id)
    {
        CWndWidget* b = dlg.FindItem(id);
        SCDevSetChecked(b, true);
        Command(id, BN_CLICKED, b);
    }
    TimingDlg dlg;
};

}  // namespace

TEST_F(BindingTest, EachControlBecomesDueAfterItsDelay)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        UINT id;
        uint64_t delay;
    };
    const std::vector<Case> cases = {
        {"radio", [&] { Click(IdMode1); }, 2, 100},
        {"combo", [&] { dlg.m_LiteraList.SetCurSel(2); Command(IdLitera, CBN_SELCHANGE, &dlg.m_LiteraList); }, 1, 500},
        {"slider", [&] { dlg.m_Slider.SetValue(4); SendMessage(dlg.GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(dlg.m_Slider.GetSafeHwnd())); }, 3, 1000},
        {"edit", [&] { Type(dlg.m_Edit, "8"); }, 3, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.due.clear();
        const uint64_t start = dlg.now;
        c.act();
        Advance(c.delay - 50);
        EXPECT_TRUE(dlg.due.empty());
        Advance(50);
        ASSERT_EQ(dlg.due.size(), 1u);
        EXPECT_EQ(dlg.due[0].id, c.id);
        EXPECT_EQ(dlg.due[0].at - start, c.delay);
        Advance(3000);
        EXPECT_EQ(dlg.due.size(), 1u);
    }
}

TEST_F(BindingTest, AFurtherChangeRestartsTheDelay)
{
    Type(dlg.m_Edit, "4");
    Advance(1500);
    Type(dlg.m_Edit, "6");
    Advance(1950);
    EXPECT_TRUE(dlg.due.empty());
    Advance(50);
    ASSERT_EQ(dlg.due.size(), 1u);
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 6);

    // Closing the combo's list restarts its delay without a change of value.
    dlg.due.clear();
    dlg.m_LiteraList.SetCurSel(1);
    Command(IdLitera, CBN_SELCHANGE, &dlg.m_LiteraList);
    Advance(400);
    Command(IdLitera, CBN_DROPDOWN, &dlg.m_LiteraList);
    Command(IdLitera, CBN_CLOSEUP, &dlg.m_LiteraList);
    Advance(450);
    EXPECT_TRUE(dlg.due.empty());
    Advance(50);
    EXPECT_EQ(dlg.due.size(), 1u);
}

TEST_F(BindingTest, SelectingTheWantedLineStartsNothing)
{
    dlg.m_Litera.SetDeviceValue(2);
    ASSERT_EQ(dlg.m_LiteraList.GetCurSel(), 2);
    Command(IdLitera, CBN_SELCHANGE, &dlg.m_LiteraList);
    Advance(1000);
    EXPECT_TRUE(dlg.due.empty());
}

TEST_F(BindingTest, DeviceValueDuringAPendingChangeLeavesTheWantedValue)
{
    dlg.m_Bound.SetDeviceValue(-6);
    Type(dlg.m_Edit, "4");
    dlg.m_Bound.SetDeviceValue(-2);
    EXPECT_EQ(dlg.m_Bound.GetDevice(), -2);
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 4);
    EXPECT_EQ(dlg.m_Slider.GetValue(), 4);
    Advance(2000);
    ASSERT_EQ(dlg.due.size(), 1u);
    // With nothing pending the controls follow the device.
    dlg.m_Bound.SetDeviceValue(-8);
    EXPECT_EQ(dlg.m_Bound.GetWanted(), -8);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "-8");
}

TEST_F(BindingTest, TypedValuesAreClampedAndReadAsDecimal)
{
    Type(dlg.m_Edit, "99");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 12);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "99");  // the edit being typed in is not rewritten
    EXPECT_EQ(dlg.m_Slider.GetValue(), 12);
    dlg.m_Slider.SetValue(0);
    Type(dlg.m_Edit, "99");  // 12 already wanted, but clamped: the other controls are set again
    EXPECT_EQ(dlg.m_Slider.GetValue(), 12);
    Type(dlg.m_Edit, "-40");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), -12);
    Type(dlg.m_Edit, "08");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 8);
    Type(dlg.m_Edit, "x");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 0);
    EXPECT_EQ(dlg.FindItem(IdMin)->GetWindowText(), "-12");
    EXPECT_EQ(dlg.FindItem(IdMax)->GetWindowText(), "12");
}

TEST_F(BindingTest, UndefinedShowsItsTextAndKeepsIt)
{
    EXPECT_EQ(dlg.m_SignalEdit.GetWindowText(), "неопр.");
    dlg.m_Signal.SetDeviceValue(3);
    EXPECT_EQ(dlg.m_SignalEdit.GetWindowText(), "3 Дб.");
    dlg.m_Signal.SetUndefined();
    EXPECT_TRUE(dlg.m_Signal.IsUndefined());
    EXPECT_EQ(dlg.m_SignalEdit.GetWindowText(), "неопр.");
    EXPECT_EQ(dlg.m_Signal.GetDevice(), -15);
    Type(dlg.m_SignalEdit, "5");
    EXPECT_EQ(dlg.m_SignalEdit.GetWindowText(), "неопр.");
    dlg.m_Signal.SetDeviceValue(-15);  // the default value again, but defined now
    EXPECT_EQ(dlg.m_SignalEdit.GetWindowText(), "-15 Дб.");
    EXPECT_FALSE(dlg.m_SignalEdit.IsWindowEnabled() == FALSE);
}

TEST_F(BindingTest, AValueNotReadShowsNothingAndStartsNothing)
{
    CWndWidget* m0 = dlg.FindItem(IdMode0);
    CWndWidget* m1 = dlg.FindItem(IdMode1);
    // Before the first read: an empty edit, no combo line, no radio button set.
    const auto blank = [&] {
        EXPECT_EQ(dlg.m_Edit.GetWindowText(), "");
        EXPECT_EQ(dlg.m_LiteraList.GetCurSel(), -1);
        EXPECT_FALSE(SCDevIsChecked(m0));
        EXPECT_FALSE(SCDevIsChecked(m1));
    };
    blank();
    Advance(2000);
    EXPECT_TRUE(dlg.due.empty());
    // Read, even as the default value: shown.
    dlg.m_Bound.SetDeviceValue(-12);
    dlg.m_Litera.SetDeviceValue(0);
    dlg.m_Mode.SetDeviceValue(0);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "-12");
    EXPECT_EQ(dlg.m_LiteraList.GetCurSel(), 0);
    EXPECT_TRUE(SCDevIsChecked(m0));
    // Lost again: blank again, and nothing written.
    for (auto* b : {&dlg.m_Litera, &dlg.m_Mode})
        b->SetUndefined();
    dlg.m_Bound.SetUndefined();
    blank();
    Advance(2000);
    EXPECT_TRUE(dlg.due.empty());
    // The operator may still set a value: it stays shown and is written.
    Type(dlg.m_Edit, "4");
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "4");
    Advance(2000);
    ASSERT_EQ(dlg.due.size(), 1u);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "4");
}

TEST_F(BindingTest, RadioButtonsFollowTheWantedValue)
{
    CWndWidget* m0 = dlg.FindItem(IdMode0);
    CWndWidget* m1 = dlg.FindItem(IdMode1);
    dlg.m_Mode.SetDeviceValue(1);
    EXPECT_FALSE(SCDevIsChecked(m0));
    EXPECT_TRUE(SCDevIsChecked(m1));
    dlg.m_Mode.SetDeviceValue(0);
    EXPECT_TRUE(SCDevIsChecked(m0));
    EXPECT_FALSE(SCDevIsChecked(m1));
    // A click on a button that ends up unchecked changes nothing.
    SCDevSetChecked(m1, false);
    Command(IdMode1, BN_CLICKED, m1);
    Advance(500);
    EXPECT_TRUE(dlg.due.empty());
    // A real click moves the check within its own group only and sets the binding's value.
    dlg.m_Justify.SetDeviceValue(1);
    qobject_cast<QAbstractButton*>(m1->GetWidget())->click();
    EXPECT_EQ(dlg.m_Mode.GetWanted(), 1);
    EXPECT_FALSE(SCDevIsChecked(m0));
    EXPECT_TRUE(SCDevIsChecked(dlg.FindItem(IdJustify1)));
    Advance(100);
    EXPECT_EQ(dlg.due.size(), 1u);
    // Disabled bindings disable their buttons.
    dlg.m_Mode.SetFlag(SCDevParT<unsigned char>::FlagDisabled, true);
    dlg.m_Mode.UpdateEnabled();
    EXPECT_FALSE(m0->IsWindowEnabled());
}

TEST_F(BindingTest, InvertedRangeDrivesTheSliderNegated)
{
    SCDevParT<unsigned char> inverted(10, 0, 9, 0, 10, 0);
    inverted.Bind(&dlg);
    inverted.AttachSlider(&dlg.m_Slider);
    EXPECT_TRUE(dlg.m_Slider.m_bInverted);
    EXPECT_EQ(dlg.m_Slider.GetRangeMin(), -10);
    EXPECT_EQ(dlg.m_Slider.GetRangeMax(), 0);
    inverted.SetValue(3);
    EXPECT_EQ(dlg.m_Slider.GetPos(), -3);
    EXPECT_EQ(dlg.m_Slider.GetValue(), 3);
    inverted.SetValue(14);
    EXPECT_EQ(inverted.GetWanted(), 10);
}

namespace {
// A listener that makes odd candidates even, or refuses every change.
class ListenerWnd : public CWnd {
public:
    ListenerWnd() { CreateHandle(); }
    ~ListenerWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != 0x2404 || (wParam & ~3u) != 0 || (wParam & 3) != 1)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* b = reinterpret_cast<SCDevParT<char>*>(lParam);
        phases.push_back(b->GetPhase());
        if (refuse)
            return 1;
        if (b->GetPhase() == SCDevParT<char>::PhaseWanted && (b->GetCandidate() & 1))
            b->SetCandidate(static_cast<char>(b->GetCandidate() + 1));
        return 0;
    }
    std::vector<BYTE> phases;
    bool refuse = false;
};
}  // namespace

TEST_F(BindingTest, ListenersAdjustOrRefuse)
{
    ListenerWnd l;
    LCHWNDMessage rec(l.GetSafeHwnd(), 0x2404, 0);
    LCHWNDMessage devRec(l.GetSafeHwnd(), 0x2404, 0);
    dlg.m_Bound.GetWantedListeners().AddElem(&rec);
    dlg.m_Bound.GetDeviceListeners().AddElem(&devRec);
    Type(dlg.m_Edit, "5");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 6);
    dlg.m_Bound.SetDeviceValue(-7);
    EXPECT_EQ(dlg.m_Bound.GetDevice(), -7);
    EXPECT_NE(std::find(l.phases.begin(), l.phases.end(), SCDevParT<char>::PhaseDevice), l.phases.end());
    l.refuse = true;
    Type(dlg.m_Edit, "2");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), 6);
    dlg.m_Bound.SetDeviceValue(-4);
    EXPECT_EQ(dlg.m_Bound.GetDevice(), -7);
    dlg.m_Bound.GetWantedListeners().DelElem(0, 1);
    dlg.m_Bound.GetDeviceListeners().DelElem(0, 1);
}

TEST_F(BindingTest, SpinStepsItsBuddyWithinTheRange)
{
    dlg.m_Bound.SetDeviceValue(-12);
    ASSERT_EQ(dlg.m_Edit.GetWindowText(), "-12");
    dlg.m_Spin.Step(true);  // acceleration: one step of 2 from the start
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "-10");
    EXPECT_EQ(dlg.m_Bound.GetWanted(), -10);
    Advance(2000);
    ASSERT_EQ(dlg.due.size(), 1u);
    dlg.m_Spin.Step(false);
    dlg.m_Spin.Step(false);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "-12");  // stops at the lower end
    int lo = 0, hi = 0;
    dlg.m_Spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, -12);
    EXPECT_EQ(hi, 12);
    dlg.m_Edit.SetWindowText("09");  // the buddy's text is read as decimal
    dlg.m_Spin.Step(true);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "11");
    // Acceleration rows by holding time; an inverted range steps the other way.
    const UDACCEL rows[] = {{0, 1}, {2, 5}};
    dlg.m_Spin.SetAccel(rows, 2);
    dlg.m_Spin.SetRange32(12, -12);
    dlg.m_Spin.Step(true, 2500);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "6");
    dlg.m_Spin.Step(false, 100);
    EXPECT_EQ(dlg.m_Edit.GetWindowText(), "7");
}
