// The program itself on an X server with a window manager (Xvfb + openbox), driven as an operator
// would with the mouse and the keyboard (xdotool): every window it opens for him is the active one
// and stays above the main frame, a click on the scheme buries none of them, the commands bring them
// back on top, and iconifying a fixed dialog does not iconify the workstation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "tests/app/XSessionKit.h"
#include "tests/workstation/app/AppTestKit.h"

using namespace apptest;
using namespace xtest;

namespace {

// Motif hints: the minimise and maximise bits of the functions and of the decorations.
constexpr long kMwmFuncMinimize = 1L << 3, kMwmFuncMaximize = 1L << 4;
constexpr long kMwmDecorMinimize = 1L << 5, kMwmDecorMaximize = 1L << 6;

// The dialog templates' units at the size the program shows them: the viewer is 500 units wide,
// its list starts at 7,7 and its "Фильтр" button spans 333,330 .. 383,344.
constexpr int kViewerUnitsWide = 500;

std::string Utf8(const char* cp1251) { return Cp1251ToUtf8(cp1251); }

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox"})
            if (FindOnPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (packages xvfb, openbox)";
        ASSERT_FALSE(FindOnPath("xdotool").empty()) << "xdotool is not installed";
        std::string why;
        ASSERT_TRUE(x.Start(why)) << why;
        const std::string exe = inst.Root() + "/Bin/VESKSys";
        std::filesystem::copy_file(VESK_PROGRAM, exe);
        ASSERT_TRUE(program.Start({exe}, {"DISPLAY=" + x.Name(), "QT_QPA_PLATFORM=xcb",
                                          "XDG_RUNTIME_DIR=" + inst.Root() + "/lock"}));
        ASSERT_TRUE(WaitFor([&] { return (frame = x.Find(Utf8("Тесморин-М КСБ"))) != kNoWindow && x.Active() == frame; }))
            << "the main frame did not come up active";
        // The frame, title bar included, fills the work area once the window manager has framed it.
        int ax = 0, ay = 0, acx = 0, acy = 0;
        x.WorkArea(ax, ay, acx, acy);
        ASSERT_TRUE(WaitFor([&] {
            int l = 0, r = 0, t = 0, b = 0;
            return x.Geometry(frame, fx, fy, fcx, fcy) && x.FrameExtents(frame, l, r, t, b) && fx - l == ax &&
                   fy - t == ay && fcx + l + r == acx && fcy + t + b == acy;
        })) << "the frame at (" << fx << ", " << fy << ") " << fcx << " x " << fcy;
    }

    void Tool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{FindOnPath("xdotool")};
        argv.insert(argv.end(), args.begin(), args.end());
        Child tool;
        ASSERT_TRUE(tool.Start(argv, {"DISPLAY=" + x.Name()}));
        ASSERT_TRUE(WaitFor([&] { return !tool.Running(); }));
    }
    void Click(int sx, int sy) { Tool({"mousemove", "--sync", std::to_string(sx), std::to_string(sy), "click", "1"}); }
    // A point of the scheme, away from the dialogs the program places.
    void ClickScheme() { Click(fx + fcx * 7 / 10, fy + fcy * 68 / 100); }
    // "Работа" > "Архив ..." (its first item) from the menu bar.
    void ArchiveCommand()
    {
        Click(fx + 30, fy + 8);
        ASSERT_TRUE(WaitFor([&] { return x.PopupShown(); })) << "the menu did not open";
        Tool({"key", "Down", "Return"});
    }
    // A point of a dialog given in the viewer's template units.
    void ClickUnits(XWindow w, int ux, int uy)
    {
        int x0, y0, cx, cy;
        ASSERT_TRUE(x.Geometry(w, x0, y0, cx, cy));
        Click(x0 + ux * cx / kViewerUnitsWide, y0 + uy * cx / kViewerUnitsWide);
    }
    // The window of the title (UTF-8) shown, active and above the window given; owned by the frame.
    XWindow ExpectActiveAbove(const std::string& title, XWindow below)
    {
        XWindow w = kNoWindow;
        EXPECT_TRUE(WaitFor([&] {
            return (w = x.Find(title)) != kNoWindow && x.Active() == w && x.IsAbove(w, below);
        }))
            << title << ": active " << x.Title(x.Active());
        EXPECT_EQ(x.TransientFor(w), frame) << title;
        return w;
    }
    // Offers neither minimise nor maximise in its hints.
    void ExpectFixed(XWindow w, const std::string& title)
    {
        const std::vector<long> mwm = x.Longs("_MOTIF_WM_HINTS", w);
        ASSERT_GE(mwm.size(), 3u) << title;
        EXPECT_EQ(mwm[0] & 3, 3) << title;  // functions and decorations given
        EXPECT_EQ(mwm[1] & (kMwmFuncMinimize | kMwmFuncMaximize | 1), 0) << title;
        EXPECT_EQ(mwm[2] & (kMwmDecorMinimize | kMwmDecorMaximize | 1), 0) << title;
    }

    // The frame of a managed window on the screen (title bar and borders included).
    void FrameRect(XWindow w, int& left, int& top, int& right, int& bottom)
    {
        int cx = 0, cy = 0, l = 0, r = 0, t = 0, b = 0;
        ASSERT_TRUE(x.Geometry(w, left, top, cx, cy));
        ASSERT_TRUE(WaitFor([&] { return x.FrameExtents(w, l, r, t, b); }));
        right = left + cx + r;
        bottom = top + cy + b;
        left -= l;
        top -= t;
    }
    // The panel of "Север: зона 1" by a middle click on its line, the north fence, which a column
    // of the scheme crosses between two trees (the first that catches the line opens the panel; a
    // middle click beside a segment does nothing).
    XWindow OpenNorthPanel()
    {
        std::vector<std::string> clicks;
        for (int dy = 200; dy <= 330; dy += 3)
            for (const std::string& a : {std::string("mousemove"), std::string("--sync"), std::to_string(fx + 840),
                                         std::to_string(fy + dy), std::string("click"), std::string("2")})
                clicks.push_back(a);
        Tool(clicks);
        // The clicks after the one that opened it activate the frame (openbox focuses the window
        // clicked with any button); the panel stays above it.
        XWindow panel = kNoWindow;
        const std::string title = Utf8("Тесморин-М QX21");
        EXPECT_TRUE(WaitFor([&] { return (panel = x.Find(title)) != kNoWindow && x.IsAbove(panel, frame); })) << "no panel";
        return panel;
    }
    // A point of the alarm strip along the frame's bottom (its message text, left of its button),
    // above the status bar.
    void HoverStrip()
    {
        for (int step = 0; step < 4; ++step)
            Tool({"mousemove", "--sync", std::to_string(fx + 150 + step * 10), std::to_string(fy + fcy - 60)});
    }
    // The alarm list is up above the strip: where it comes, the scheme's yard (the sample's) is
    // no longer the colour it is a little higher up.
    bool AlarmListShown() const
    {
        const int at = fx + fcx * 6 / 10;
        return x.Pixel(at, fy + fcy - 150) != x.Pixel(at, fy + fcy - 300);
    }

    Installation inst;
    XSession x;
    Child program;
    XWindow frame = kNoWindow;
    int fx = 0, fy = 0, fcx = 0, fcy = 0;
};

}  // namespace

TEST_F(WindowManagerTest, EveryWindowStaysAboveTheFrameAndComesUpActive)
{
    const std::string denied = Utf8("Отказано в доступе"), login = Utf8("Смена пользователя");
    const std::string viewer = Utf8("Архив оперативной информации"), filter = Utf8("Фильтр по архиву событий");

    // Nobody logged in: the archive is refused, and the refusal stays on top of a click on the scheme.
    ArchiveCommand();
    const XWindow refusal = ExpectActiveAbove(denied, frame);
    ExpectFixed(refusal, denied);
    ClickScheme();
    ASSERT_TRUE(WaitFor([&] { return x.Active() == frame; }));
    EXPECT_TRUE(x.IsAbove(refusal, frame));

    // Iconified by the window manager, the refusal comes back and the frame with it.
    Tool({"windowminimize", std::to_string(refusal)});
    EXPECT_TRUE(WaitFor([&] { return x.WmState(refusal) == 1 && x.WmState(frame) == 1 && x.Active() == refusal; }))
        << "refusal " << x.WmState(refusal) << ", frame " << x.WmState(frame);

    // Enter on it is «Сменить пользователя»: the login dialog, active; "Администратор" logs in.
    Tool({"key", "Return"});
    const XWindow loginDlg = ExpectActiveAbove(login, frame);
    ExpectFixed(loginDlg, login);
    // The first login of the list (a choice sends the focus on to the password field); no Cyrillic
    // typed, which would need a keyboard map change.
    Tool({"key", "Down"});
    Tool({"type", "--delay", "20", "Admin2024"});
    Tool({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return x.Find(login) == kNoWindow; })) << "the login dialog stayed";

    // The viewer opens active; its "Фильтр" opens the filter active above it.
    ArchiveCommand();
    const XWindow arch = ExpectActiveAbove(viewer, frame);
    ClickUnits(arch, 358, 337);
    const XWindow filt = ExpectActiveAbove(filter, arch);

    // A click on the viewer's list (right of the filter) brings it up; "Фильтр" brings the filter back.
    ClickUnits(arch, 480, 150);
    ASSERT_TRUE(WaitFor([&] { return x.Active() == arch && x.IsAbove(arch, filt); }));
    ClickUnits(arch, 358, 337);
    ExpectActiveAbove(filter, arch);

    // After a click on the scheme, "Архив ..." brings the viewer above the frame, active.
    ClickScheme();
    ASSERT_TRUE(WaitFor([&] { return x.Active() == frame; }));
    EXPECT_TRUE(x.IsAbove(arch, frame));
    EXPECT_TRUE(x.IsAbove(filt, frame));
    ArchiveCommand();
    ExpectActiveAbove(viewer, frame);
    EXPECT_TRUE(x.IsAbove(arch, filt));
}

TEST_F(WindowManagerTest, ADevicePanelLeavesTheMenuWithinReach)
{
    const XWindow panel = OpenNorthPanel();
    // Its whole frame, title bar included, lies within the work area, and "Работа" is not under it.
    int left = 0, top = 0, right = 0, bottom = 0, ax = 0, ay = 0, acx = 0, acy = 0;
    FrameRect(panel, left, top, right, bottom);
    x.WorkArea(ax, ay, acx, acy);
    EXPECT_GE(left, ax);
    EXPECT_GE(top, ay);
    EXPECT_LE(right, ax + acx);
    EXPECT_LE(bottom, ay + acy);
    EXPECT_FALSE(fx + 30 >= left && fx + 30 < right && fy + 8 >= top && fy + 8 < bottom)
        << "the panel's frame (" << left << ", " << top << ")-(" << right << ", " << bottom << ") covers the menu";
    // The frame's menu opens with a click where it is drawn, and "Архив ..." runs (refused to
    // nobody logged in) while the panel stays open.
    ArchiveCommand();
    ExpectActiveAbove(Utf8("Отказано в доступе"), frame);
    EXPECT_NE(x.Find(Utf8("Тесморин-М QX21")), kNoWindow);
}

TEST_F(WindowManagerTest, TheAlarmListFadingInTakesNoKeyboardFocus)
{
    const std::string login = Utf8("Смена пользователя");
    // The login dialog, by the refusal's «Сменить пользователя»; the password typed in part.
    ArchiveCommand();
    ExpectActiveAbove(Utf8("Отказано в доступе"), frame);
    Tool({"key", "Return"});
    const XWindow loginDlg = ExpectActiveAbove(login, frame);
    Tool({"key", "Down"});
    ASSERT_TRUE(WaitFor([&] { return x.Focus() == loginDlg; }));
    Tool({"type", "--delay", "20", "Admin"});
    // The strip shows the sample's first alarm (its devices do not answer): the mouse over it
    // brings its list up above it, over the scheme (once the list of the first alarm has gone).
    ASSERT_TRUE(WaitFor([&] { return !AlarmListShown(); }));
    HoverStrip();
    ASSERT_TRUE(WaitFor([&] { return AlarmListShown(); })) << "the alarm list did not come up";
    // The login dialog keeps the keyboard: the rest of the password goes into its field, and the
    // login succeeds.
    EXPECT_EQ(x.Active(), loginDlg) << x.Title(x.Active());
    EXPECT_EQ(x.Focus(), loginDlg) << x.Title(x.Focus());
    HoverStrip();
    Tool({"type", "--delay", "20", "2024"});
    Tool({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return x.Find(login) == kNoWindow; })) << "the login dialog stayed: its password was cut";

    // The filter's text field, with the viewer and the filter open: the same.
    ArchiveCommand();
    const XWindow arch = ExpectActiveAbove(Utf8("Архив оперативной информации"), frame);
    ClickUnits(arch, 358, 337);
    const XWindow filt = ExpectActiveAbove(Utf8("Фильтр по архиву событий"), arch);
    ASSERT_TRUE(WaitFor([&] { return x.Focus() == filt; }));
    // The list has gone again with the mouse away from it.
    ASSERT_TRUE(WaitFor([&] { return !AlarmListShown(); }));
    HoverStrip();
    ASSERT_TRUE(WaitFor([&] { return AlarmListShown(); })) << "the alarm list did not come up";
    EXPECT_EQ(x.Active(), filt) << x.Title(x.Active());
    EXPECT_EQ(x.Focus(), filt) << x.Title(x.Focus());
}
