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
        ASSERT_TRUE(x.Geometry(frame, fx, fy, fcx, fcy));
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
