/*
 * Drives a dialog's alpha fade tick by tick and checks the alphas, the state bits and what becomes
 * of the window at the end. The fixture registers a small template and switches layering on; a
 * test then creates a dialog, which starts its fade-in where layering is available, and RunFade
 * sends WM_TIMER itself instead of waiting for real time. Timer 250 carries the fade-in and 251
 * the fade-out. The layering switch is static, so TearDown puts it back for whatever test runs
 * next.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/DlgTemplate.h"
#include "ui/PCCommonDlg.h"

namespace {
constexpr UINT kTplFade = 9101;

void RegisterFadeTemplate()
{
    DlgTemplate t;
    t.id = kTplFade;
    t.caption = "Вход";
    t.cx = 200;
    t.cy = 100;
    t.pixels = true;
    t.items = {{DlgCtl::Static, 10, "Пользователь", 10, 10, 100, 20},
               {DlgCtl::Edit, 11, "", 10, 40, 100, 20}};
    RegisterDlgTemplate(t);
}

// Ticks the running fade timer until it stops; returns the alphas after each tick.
std::vector<int> RunFade(LCDialogAlphaBlend& d, UINT id, int limit = 100)
{
    std::vector<int> seq;
    // The handle is taken up front because a tick may destroy the window; IsWindow then ends the
    // loop before another message is sent.
    const HWND h = d.GetSafeHwnd();
    // If no timer with this id is running the result is empty, and limit stops a fade that would
    // not end.
    for (int i = 0; i < limit && IsWindow(h) && d.m_nTimer == id; ++i) {
        SendMessage(h, WM_TIMER, id, 0);
        seq.push_back(d.m_nAlpha);
    }
    return seq;
}

class OperatorDlg : public PCCommonDlg {
public:
    explicit OperatorDlg(UINT profile = 99) : PCCommonDlg(kTplFade, profile) {}
};
}  // namespace

class DialogFading : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        RegisterFadeTemplate();
        CWndWidget::SetLayeringAvailable(true);
    }
    void TearDown() override { CWndWidget::SetLayeringAvailable(true); }
};

TEST_F(DialogFading, DefaultProfileFadesInAndOutInTwentySixTicks)
{
    OperatorDlg d;
    ASSERT_TRUE(d.Create(kTplFade));
    EXPECT_EQ(d.m_dwState & (LCDAB_FADINGIN | LCDAB_HIDEONFADEOUT | LCDAB_MODELESS),
              LCDAB_FADINGIN | LCDAB_HIDEONFADEOUT | LCDAB_MODELESS);
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_EQ(d.m_nAlpha, 1);
    // The step is 10 from a start of 1: 25 ticks reach 251, and the 26th would give 261 and is
    // held at 255.
    const std::vector<int> in = RunFade(d, 250);
    ASSERT_EQ(in.size(), 26u);
    EXPECT_EQ(in[0], 11);
    EXPECT_EQ(in[24], 251);
    EXPECT_EQ(in[25], 255);
    EXPECT_EQ(d.m_dwState & 7, LCDAB_SHOWN);
    EXPECT_EQ(d.m_nTimer, 0u);
    EXPECT_EQ(d.GetLayeredAlpha(), 255);

    d.StartFadeIn();  // already shown: nothing
    EXPECT_EQ(d.m_nTimer, 0u);

    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);  // OK fades out, does not close
    EXPECT_TRUE(d.IsWindowVisible());
    // Down from 255, 25 ticks reach 5 and the 26th stops at the minimum of 1.
    const std::vector<int> out = RunFade(d, 251);
    ASSERT_EQ(out.size(), 26u);
    EXPECT_EQ(out.back(), 1);
    EXPECT_FALSE(d.IsWindowVisible());  // hidden, not destroyed
    EXPECT_TRUE(IsWindow(d.GetSafeHwnd()));

    d.StartFadeOut();  // hidden at the minimum: nothing
    EXPECT_EQ(d.m_nTimer, 0u);
}

TEST_F(DialogFading, EndOfFadeOutByFlags)
{
    struct Case {
        DWORD clear;
        bool visible, alive;
        int result;
    };
    // 0x4000 hides, 0x8000 alone destroys, neither ends the dialog with result 0.
    const Case cases[] = {{0, false, true, -1}, {LCDAB_HIDEONFADEOUT, false, false, -1},
                          {LCDAB_HIDEONFADEOUT | LCDAB_MODELESS, false, true, 0}};
    for (const auto& c : cases) {
        OperatorDlg d;
        ASSERT_TRUE(d.Create(kTplFade));
        RunFade(d, 250);
        d.m_dwState &= ~c.clear;
        // A result of -1 is planted first, so that a 0 read later shows that the end of the fade
        // wrote it. The window is then shown so that there is something for the fade to hide.
        d.EndDialog(-1);
        d.ShowWindow(SW_SHOW);
        d.StartFadeOut();
        RunFade(d, 251);
        const HWND h = d.GetSafeHwnd();
        EXPECT_EQ(IsWindow(h) != FALSE, c.alive) << c.clear;
        if (c.alive) {
            EXPECT_EQ(d.IsWindowVisible() != FALSE, c.visible) << c.clear;
        }
        EXPECT_EQ(d.GetModalResult(), c.result) << c.clear;
    }
}

TEST_F(DialogFading, FadeOutMidFadeInContinuesDownFromTheCurrentAlpha)
{
    OperatorDlg d;
    ASSERT_TRUE(d.Create(kTplFade));
    // 1 + 5 * 10 = 51. The way back takes five ticks too (41, 31, 21, 11, 1), with no jump to 255
    // first.
    for (int i = 0; i < 5; ++i)
        SendMessage(d.GetSafeHwnd(), WM_TIMER, 250, 0);
    EXPECT_EQ(d.m_nAlpha, 51);
    d.StartFadeOut();
    EXPECT_EQ(d.m_dwState & 7, LCDAB_FADINGOUT);
    const std::vector<int> out = RunFade(d, 251);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], 41);
    EXPECT_EQ(out.back(), 1);
}

TEST_F(DialogFading, AppPresetsFadeInOneTickAndWithoutLayeringOkStillCloses)
{
    PCSetAppDlgPresets();
    {
        OperatorDlg d(0);
        EXPECT_EQ(d.m_nStep, 255);
        EXPECT_EQ(d.m_crBack, 0xF0F0F0u);
        ASSERT_TRUE(d.Create(kTplFade));
        // With a step of 255 the first tick would go from 1 to 256 and is held at 255, which makes
        // the whole fade one tick long.
        EXPECT_EQ(RunFade(d, 250), std::vector<int>{255});
        COLORREF back = 0;
        EXPECT_TRUE(d.OnCtlColor(CTLCOLOR_STATIC, &back));
        EXPECT_EQ(back, 0xF0F0F0u);
        EXPECT_FALSE(d.OnCtlColor(CTLCOLOR_EDIT, &back));
    }
    CWndWidget::SetLayeringAvailable(false);
    OperatorDlg d;
    ASSERT_TRUE(d.Create(kTplFade));
    EXPECT_FALSE(d.IsLayered());
    d.StartFadeIn();
    EXPECT_TRUE(d.IsWindowVisible());
    // No timer message is sent here: without layering, Cancel has to hide the window at once.
    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_FALSE(d.IsWindowVisible());
}

TEST_F(DialogFading, DimToRestingAlphaAndBack)
{
    OperatorDlg d;
    d.m_nRestAlpha = 101;
    ASSERT_TRUE(d.Create(kTplFade));
    RunFade(d, 250);
    d.FadeOutOpaque();
    EXPECT_TRUE(d.GetExStyle() & WS_EX_TRANSPARENT);
    // From 255, 15 ticks reach 105 and the 16th is held at the resting 101 instead of 95; the
    // window stays visible there.
    RunFade(d, 251);
    EXPECT_EQ(d.m_nAlpha, 101);
    EXPECT_TRUE(d.IsWindowVisible());
    d.FadeInTransparent();
    EXPECT_FALSE(d.GetExStyle() & WS_EX_TRANSPARENT);
    RunFade(d, 250);
    EXPECT_EQ(d.m_nAlpha, 255);
}

TEST_F(DialogFading, ChildDialogsFadeOutAndAreOwned)
{
    OperatorDlg parent;
    // There is no delete in this test: the parent is expected to own the child once it is added.
    auto* child = new OperatorDlg();
    parent.AddChildDialog(child);
    ASSERT_TRUE(child->Create(kTplFade));
    RunFade(*child, 250);
    // From 255, 17 ticks reach 85; the 18th would give 75 and has to stop at 77.
    child->m_nMinAlpha = 77;
    parent.FadeOutChildDialogs();
    EXPECT_EQ(child->m_dwState & 7, LCDAB_FADINGOUT);
    RunFade(*child, 251);
    EXPECT_EQ(child->m_nAlpha, 77);  // profile 99 keeps its own end point
}
