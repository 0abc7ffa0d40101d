// The clock panel (Russian date line, blinking colon, the port panes every second, nothing closes it)
// and the action bar (logo from the installation, the legend of the active scheme or white).
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>

#include <filesystem>

#include "platform/LocalClock.h"
#include "tests/common/TempDir.h"
#include "tests/workstation/panels/PanelTestKit.h"
#include "workstation/panels/PCActionBarDlg.h"
#include "workstation/panels/PCCurrentDateTimeDlg.h"
#include "workstation/scheme/PCScheme.h"

namespace {

using namespace paneltest;

// Replaces the clock with a fixed one, moves the panels' timers by hand and reads the results back
// from the dialogs' controls, the recording host and grabbed pixels. ClockTest creates its dialog
// in the constructor, so its tests start with an open panel. ActionBarTest leaves creation to
// Open, because a test may first have to set the host's folder and scheme. The wording of date and
// time is checked apart, through static functions that need no window.
class FixedClock : public LocalClock {
public:
    bool Now(SYSTEMTIME& out) override
    {
        out = st;
        return true;
    }
    // Returns at once, so a wait through this clock costs no real time.
    void Sleep(DWORD) override {}
    SYSTEMTIME st{2024, 5, 3, 1, 9, 5, 0, 0};  // Wednesday 1 May 2024, 09:05
};

// The weekday comes before the day of the month, as in SYSTEMTIME, and is not worked out from the
// date: the caller must pass one that fits, such as 0 for Sunday 31 December 2023.
SYSTEMTIME Day(WORD year, WORD month, WORD weekday, WORD day, WORD hour, WORD minute)
{
    return SYSTEMTIME{year, month, weekday, day, hour, minute, 0, 0};
}

TEST(ClockTexts, DateInRussianWordsAndTimeWithOrWithoutTheColon)
{
    struct Case {
        SYSTEMTIME st;
        const char *date, *time;
    };
    // The rows reach both ends of the weekday range (0 and 6) and of the months (1 and 12).
    // Minutes are padded to two digits and hours are not: 9:05, 0:00.
    const Case cases[] = {
        {Day(2024, 5, 3, 1, 9, 5), "Среда, 1 мая 2024 г.", "9:05"},
        {Day(2023, 12, 0, 31, 23, 59), "Воскресенье, 31 декабря 2023 г.", "23:59"},
        {Day(2025, 1, 6, 4, 0, 0), "Суббота, 4 января 2025 г.", "0:00"},
        {Day(2024, 2, 4, 29, 12, 30), "Четверг, 29 февраля 2024 г.", "12:30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PCCurrentDateTimeDlg::FormatDate(c.st), c.date);
        EXPECT_EQ(PCCurrentDateTimeDlg::FormatTime(c.st, true), c.time);
    }
    EXPECT_EQ(PCCurrentDateTimeDlg::FormatTime(Day(2024, 5, 3, 1, 9, 5), false), "9 05");
}

class ClockTest : public PanelTest {
protected:
    ClockTest()
    {
        // Installed before Create, so the dialog finds the fixed time from its creation on.
        m_prev = SetLocalClock(&clock);
        dlg.m_pHost = &host;
        EXPECT_TRUE(dlg.Create(IDD_CURRENT_DATE_TIME, &client));
        dlg.SetWindowPos(nullptr, 1280 - 230, 720 - 73, 230, 73, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    ~ClockTest() override
    {
        // The window goes while the fixed clock is still installed and before the base destructor
        // turns the manual timer clock off. The previous clock is then restored before the clock
        // member dies.
        dlg.DestroyWindow();
        SetLocalClock(m_prev);
    }
    std::string Line(UINT id) { return dlg.GetDlgItem(id)->GetWindowText(); }

    FixedClock clock;
    PCCurrentDateTimeDlg dlg;

private:
    LocalClock* m_prev = nullptr;
};

TEST_F(ClockTest, EverySecondTheColonBlinksAndThePortPanesAreRewritten)
{
    // The fixed time never moves, so only the colon can change between ticks: present after the
    // first and third, a space after the second.
    AdvanceTimerClock(1000);
    EXPECT_EQ(Line(IDC_CLOCK_DATE), "Среда, 1 мая 2024 г.");
    EXPECT_EQ(Line(IDC_CLOCK_TIME), "9:05");
    AdvanceTimerClock(1000);
    EXPECT_EQ(Line(IDC_CLOCK_TIME), "9 05");
    AdvanceTimerClock(1000);
    EXPECT_EQ(Line(IDC_CLOCK_TIME), "9:05");
    EXPECT_EQ(host.portPanes, 3);
    QImage image = dlg.GetWidget()->grab().toImage();
    SaveScreenshot(image, "clock_panel.png");
    // Dark grey text on the panel.
    bool ink = false;
    // One pixel of exactly this grey is enough, and both loops stop at it.
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) == QColor(64, 64, 64);
    EXPECT_TRUE(ink);
}

TEST_F(ClockTest, AltF4EnterAndEscapeLeaveItOpen)
{
    QCloseEvent close;
    // Closing is tried by three routes: Qt's close event, the Enter and Escape keys, and a
    // WM_CLOSE message.
    QCoreApplication::sendEvent(dlg.GetWidget(), &close);
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.GetWidget(), &press);
    }
    SendMessage(dlg.GetSafeHwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(dlg.GetSafeHwnd()));
    EXPECT_TRUE(dlg.IsWindowVisible());
    AdvanceTimerClock(1000);
    EXPECT_EQ(host.portPanes, 1);  // still ticking
}

class ActionBarTest : public PanelTest {
protected:
    // ASSERT_TRUE returns from the function it stands in, so it needs a void function and could
    // not be used in a constructor.
    void Open()
    {
        bar.m_pHost = &host;
        ASSERT_TRUE(bar.Create(IDD_ACTION_BAR, &client));
        bar.SetWindowPos(nullptr, 0, 0, 332, 720 - 73, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    // RGB32 drops the alpha channel, so pixels compare equal to opaque colours.
    QImage Legend() { return bar.m_Legend.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    PCActionBarDlg bar;
};

TEST_F(ActionBarTest, WithoutALogoFileOrASchemeViewTheLogoHidesAndTheLegendIsWhite)
{
    // The host keeps its defaults here: a folder that does not exist and a null scheme.
    Open();
    EXPECT_FALSE(bar.m_Logo.IsWindowVisible());
    const QImage legend = Legend();
    ASSERT_FALSE(legend.isNull());
    for (int y = 0; y < legend.height(); y += 7)
        for (int x = 0; x < legend.width(); x += 7)
            ASSERT_EQ(legend.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(ActionBarTest, TheLogoComesFromTheInstallationAndTheLegendFromTheActiveScheme)
{
    TestTempDir dir;
    std::filesystem::create_directories(dir.Path("Object/Data/Settings"));
    QImage logo(120, 80, QImage::Format_RGB32);
    logo.fill(QColor(0, 64, 128));
    ASSERT_TRUE(logo.save(QString::fromStdString(dir.Path("Object/Data/Settings/ActionBarImage.bmp")), "BMP"));
    // The host reports the Bin folder with a trailing slash, while the logo lies in Object beside
    // Bin. Both this and the scheme are set before Open creates the bar.
    host.folder = dir.Root() + "/Bin/";
    PCSchemeSegmentNames names({"Север: зона 1"});
    PCScheme scheme(names, "/nonexistent/Scheme.table");
    host.scheme = &scheme;
    Open();
    EXPECT_TRUE(bar.m_Logo.IsWindowVisible());
    // 120 is the width of the bitmap written above, which shows that this very file was loaded.
    EXPECT_EQ(bar.m_Logo.GetPict().GetWidth(), 120);
    const QImage legend = Legend();
    // The legend's line of row 4 and the title's ink over white.
    EXPECT_NE(legend.pixelColor(23, 86), QColor(Qt::white));
    bool title = false;
    // Antialiased text need not hold a pure text colour, so any pixel darker than 100 of 255 in
    // either of two rows counts as ink.
    for (int x = 0; x < legend.width() && !title; ++x)
        title = legend.pixelColor(x, 8).lightness() < 100 || legend.pixelColor(x, 9).lightness() < 100;
    EXPECT_TRUE(title);
    SaveScreenshot(bar.GetWidget()->grab().toImage(), "action_bar.png");
}

}  // namespace
