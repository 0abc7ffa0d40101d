// Images of the running workstation as the operator sees it, at 1920 x 1080 and 1280 x 1024: the
// main window, the panel of each device type the sample has (the frame's own dialog table), the
// access-denied and login dialogs with the list open, the archive viewer (also after a resize), the
// filter's three pages (the segment page with twelve rows) and the alarm list, each written as build/screenshots/live-<what>-<width>x<height>.png with every
// window shown on the screen. Every label and button text fits its control in its own font, as do the
// legend's captions, the Ombrex range labels and the segment list's cells, and a panel takes the
// action bar's place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <set>
#include <string>

#include "app/WSDeviceDlgTable.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPSegment.h"
#include "devicedlg/SCDevParamRow.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCLedLine.h"
#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"
#include "platform/Format.h"
#include "platform/SystemMetrics.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "tests/common/TextFit.h"
#include "tests/workstation/app/SegmentTestKit.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/archdlg/PCFilterDlg.h"
#include "workstation/panels/PCAlarmListDlg.h"
#include "workstation/panels/PCPanelTemplates.h"
#include "workstation/scheme/PCSchemeBase.h"

using namespace apptest;

namespace {

#if defined(__SANITIZE_THREAD__)
#define SkipUnderTsan() GTEST_SKIP() << "the images are taken in the plain build"
#else
#define SkipUnderTsan() (void)0
#endif

// The file name part of a device type's panel.
std::string PanelName(const std::string& type)
{
    static const std::pair<const char*, const char*> names[] = {
        {"Тесморин-М QX21", "qx21"}, {"Тесморин-М QX42", "qx42"},         {"Сирвел-200", "sirvel200"},
        {"Омбрекс 24-40", "ombrex2440"}, {"Тесморин-М QX31", "qx31"},
    };
    for (const auto& [t, n] : names)
        if (type == t)
            return n;
    return "other";
}

class LiveApp : public TestApp {
public:
    PCArchDlg* Viewer() const { return m_pArchDlg.get(); }
};

class LiveScreens : public WorkstationTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        const auto [w, h] = GetParam();
        SetScreenSizeSource([w = w, h = h](int& cx, int& cy) {
            cx = w;
            cy = h;
            return true;
        });
        WSRegisterDeviceDialogs();
    }
    void TearDown() override
    {
        for (const char* name : kDeviceDlgClasses)
            WSRegisterDeviceDlgFactory(name, nullptr);
        InstallQtScreenSizeSource();
        WorkstationTest::TearDown();
    }

    // The screen: the main window, then every other shown top-level window at its place, the given
    // ones last (in their order).
    QImage Screen(const std::vector<const QWidget*>& front)
    {
        const auto [w, h] = GetParam();
        QImage screen(w, h, QImage::Format_RGB32);
        screen.fill(QColor(0, 0, 0));
        QPainter p(&screen);
        QWidget* main = frame->GetWidget()->window();
        p.drawPixmap(main->geometry().topLeft(), main->grab());
        const auto draw = [&](QWidget* top) { p.drawPixmap(top->geometry().topLeft(), top->grab()); };
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != main && top->isVisible() && !top->geometry().isEmpty() &&
                std::find(front.begin(), front.end(), top) == front.end())
                draw(top);
        for (const QWidget* top : front)
            if (top && top->isVisible())
                draw(const_cast<QWidget*>(top));
        return screen;
    }
    void Shot(const std::string& what, const std::vector<const QWidget*>& front = {})
    {
        const auto [w, h] = GetParam();
        std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
        const std::string path = std::string(VESK_SCREENSHOT_DIR) + "/live-" + what + "-" + std::to_string(w) + "x" +
                                 std::to_string(h) + ".png";
        EXPECT_TRUE(Screen(front).save(QString::fromStdString(path))) << path;
    }
    void ExpectTextsFit(const QWidget* window, const std::string& what)
    {
        ASSERT_NE(window, nullptr) << what;
        for (const std::string& clipped : textfit::CutTexts(window))
            ADD_FAILURE() << what << ": " << clipped;
    }
    // Every cell text of the list fits its column.
    static void ExpectColumnsFit(LCListCtrl& list, const std::string& what)
    {
        for (int c = 0; c < list.GetHeaderItemCount(); ++c)
            EXPECT_LE(list.GetColumnTextWidth(c), list.GetColumnWidth(c)) << what << ": column " << c;
    }
    // The legend's title and captions fit its picture in the picture's font.
    void ExpectLegendFits()
    {
        LCStaticPict& legend = doc->m_ActionBar.m_Legend;
        const QFontMetrics fm(legend.GetWidget()->font());
        const int width = legend.GetPict().GetWidth();
        EXPECT_LE(fm.horizontalAdvance(QtFromCp1251(PCSchemeBase::LegendText(0))), width);
        for (DWORD i = 1; i <= PCSCHEME_STATE_COUNT; ++i)
            EXPECT_LT(PCSCHEME_LEGEND_TEXT_X + fm.horizontalAdvance(QtFromCp1251(PCSchemeBase::LegendText(i))), width)
                << PCSchemeBase::LegendText(i);
    }
    // Each range label of the Ombrex panel stays within its cell and the gaps either side.
    static void ExpectOmbrexLabelsFit(SCPTPIP_Ombrex_Dlg& panel)
    {
        const SCLedLineOmbrex& leds = panel.m_Leds;
        ASSERT_NE(leds.m_pLabels, nullptr);
        const QFontMetrics fm(SCLedLineOmbrex::LabelFont());
        for (DWORD i = 0; i < leds.m_pLabels->count && i < static_cast<DWORD>(leds.GetCount()); ++i) {
            const RECT& cell = leds.GetCellRect(static_cast<int>(i));
            EXPECT_LT(fm.horizontalAdvance(QtFromCp1251(leds.m_pLabels->items[i].text)), RectWidth(cell) + leds.m_nGap)
                << leds.m_pLabels->items[i].text;
            // Below its cell and above the legend's colour samples.
            const RECT label = leds.GetLabelRect(static_cast<int>(i));
            EXPECT_GE(label.top, cell.bottom) << leds.m_pLabels->items[i].text;
            EXPECT_LE(label.top + fm.height(), leds.GetLegendTop()) << leds.m_pLabels->items[i].text;
        }
    }

    // The open device panel of the frame's table, or null.
    SCDeviceDlg* OpenPanel()
    {
        for (size_t i = 0; i < kDeviceDlgCount; ++i)
            if (auto* a = dynamic_cast<WSDeviceDlgAdapter*>(frame->GetDeviceDlg(i)))
                if (a->GetDialog() && a->GetDialog()->GetSafeHwnd() && a->GetDialog()->IsWindowVisible())
                    return a->GetDialog();
        return nullptr;
    }
    // Waits until the panel's first reads have run: no refresh waits, no one-off command of its own
    // is queued and each cyclic one (the signal streams aside) has been answered once, watched by a
    // window of the test's own (the panel's idle test would stop its queued commands, the cyclic
    // reads among them).
    static bool WaitFirstReads(SCDeviceDlg& panel)
    {
        auto* dlg = dynamic_cast<SCDevicePTPIPDlg*>(&panel);
        if (!dlg)
            return true;
        if (!PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone; }))
            return false;
        bustest::SubWnd watcher;
        std::vector<std::pair<LCPTPIPCommand*, std::unique_ptr<LCHWNDMessage>>> cyclic;
        std::vector<LCPTPIPCommand*> once;
        LCPTPIPCommands& commands = dlg->GetCommands();
        for (DWORD i = 0; i < commands.GetCount(); ++i) {
            LCPTPIPCommand* c = commands.GetCommand(i);
            if (c == dlg->GetBoundStatePoll() || c->TestFlags(LCPTPIPCommand::FlagStreaming))
                continue;
            if (!c->TestFlags(LCPTPIPCommand::FlagCyclic)) {
                once.push_back(c);
                continue;
            }
            if (!SCDevIsQueued(*c))
                continue;
            cyclic.emplace_back(c, std::make_unique<LCHWNDMessage>(watcher.GetSafeHwnd(), bustest::kCommandMessage, 0));
            c->GetSubscribers().AddElem(cyclic.back().second.get());
        }
        const bool done = PumpUntil([&] {
            return std::none_of(once.begin(), once.end(), [](LCPTPIPCommand* c) { return SCDevIsQueued(*c); }) &&
                   std::all_of(cyclic.begin(), cyclic.end(), [&](const auto& w) {
                       return watcher.Count(LCPTPIPCommand::CodeDone, w.first) > 0;
                   });
        });
        for (const auto& [c, record] : cyclic) {
            LCHWNDMessages& list = c->GetSubscribers();
            for (DWORD i = 0; i < list.GetCount(); ++i)
                if (list.GetRecord(i) == record.get()) {
                    list.DelElem(i, 1);
                    break;
                }
        }
        return done;
    }
    void Settle()
    {
        PumpPostedMessages();
        QApplication::processEvents();
    }

    LiveApp app;
    CMainFrame* frame = nullptr;
    CVESKSysDoc* doc = nullptr;
};

}  // namespace

TEST_P(LiveScreens, TheRunningWorkstation)
{
    SkipUnderTsan();
    ASSERT_TRUE(app.InitInstance());
    frame = app.Frame();
    frame->m_bAutoDelete = false;
    doc = DocumentWithPanels(frame);
    ASSERT_NE(doc, nullptr);
    const auto [w, h] = GetParam();
    // The frame, title bar included, fills the screen.
    EXPECT_EQ(frame->GetWidget()->window()->frameGeometry(), QRect(0, 0, w, h));
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    const int north = segs.FindSegment("Север: зона 1");
    ASSERT_TRUE(PumpUntil([&] { return segs.GetSegment(static_cast<DWORD>(north))->GetChanel()->m_dwState == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return doc->m_CurrentDateTime.GetDlgItem(IDC_CLOCK_TIME)->GetWindowText() != "Время"; }));
    Settle();
    ExpectLegendFits();
    Shot("main");

    // The default user may not view the archive: the real refusal, then the login dialog with its list.
    PCRightsDialogs* rights = app.GetRightsDialogs();
    ASSERT_NE(rights, nullptr);
    if (!app.HasRight(6)) {
        app.OnCommand(ID_VIEW_ARCHIVE);
        ASSERT_NE(rights->GetAccessDeniedDlg(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return rights->GetAccessDeniedDlg()->IsWindowVisible(); }));
        Settle();
        ExpectTextsFit(rights->GetAccessDeniedDlg()->GetWidget(), "access denied");
        Shot("access-denied", {rights->GetAccessDeniedDlg()->GetWidget()->window()});
        app.ShowLoginDlg();
    } else {
        ADD_FAILURE() << "the sample's default user views the archive: no refusal to show";
        app.ShowLoginDlg();
    }
    PCLoginDlg* login = rights->GetLoginDlg();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return login->IsWindowVisible(); }));
    login->m_cbLogins.ShowDropDown(TRUE);
    Settle();
    // The list below its combo box (Qt keeps a popup inside its own offscreen screen, which is
    // smaller than the one the program is given here).
    QWidget* combo = login->m_cbLogins.GetWidget();
    QWidget* popup = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && QByteArray(top->metaObject()->className()).contains("ComboBoxPrivateContainer"))
            popup = top;
    ASSERT_NE(popup, nullptr);
    popup->move(combo->mapToGlobal(QPoint(0, combo->height())));
    ExpectTextsFit(login->GetWidget(), "login");
    Shot("login", {login->GetWidget()->window(), popup});
    login->m_cbLogins.ShowDropDown(FALSE);
    login->ShowWindow(SW_HIDE);
    if (rights->GetAccessDeniedDlg())
        rights->GetAccessDeniedDlg()->ShowWindow(SW_HIDE);

    // From here on every right: a panel of each device type on an input of the sample.
    app.SetRights([](int) { return true; });
    std::set<std::string> types;
    for (DWORD i = 0; i < segs.GetCount(); ++i) {
        LCPTPIPSegment* seg = segs.GetSegment(i);
        if (!seg->GetDevice() || types.count(seg->GetDeviceType()))
            continue;
        frame->SelectSegment(static_cast<int>(i), false);
        frame->OpenDevicePanel();
        SCDeviceDlg* panel = OpenPanel();
        if (!panel)
            continue;
        types.insert(seg->GetDeviceType());
        // The panel's first reads have run (a refresh may have cut one short: it runs again).
        EXPECT_TRUE(WaitFirstReads(*panel)) << seg->GetDeviceType() << ": " << panel->GetItemText(SCDeviceDlg::IdActionState);
        if (auto* ombrex = dynamic_cast<SCPTPIP_Ombrex_Dlg*>(panel)) {
            EXPECT_EQ(ombrex->m_SignalEdit.GetWindowText(), "3 Дб.");
            ExpectOmbrexLabelsFit(*ombrex);
        }
        Settle();
        const std::string name = "panel-" + PanelName(seg->GetDeviceType());
        ExpectTextsFit(panel->GetWidget(), seg->GetDeviceType());
        // The panel's frame takes the action bar's place, raised by 20 pixels but clear of the
        // frame's menu bar, down to the bar's bottom; its client area at least 332 x 639.
        RECT bar, own;
        doc->m_ActionBar.GetWindowRect(&bar);
        panel->GetWindowRect(&own);
        SCOPED_TRACE(StrFormat("bar (%ld, %ld)-(%ld, %ld), panel (%ld, %ld)-(%ld, %ld)", long{bar.left}, long{bar.top},
                               long{bar.right}, long{bar.bottom}, long{own.left}, long{own.top}, long{own.right},
                               long{own.bottom}));
        EXPECT_EQ(own.left, bar.left) << seg->GetDeviceType();
        const QWidget* menu = frame->GetMainWindow()->menuWidget();
        ASSERT_TRUE(menu);
        EXPECT_EQ(own.top, std::max<LONG>(bar.top - 20, menu->mapToGlobal(QPoint(0, menu->height())).y()))
            << seg->GetDeviceType();
        EXPECT_GE(RectWidth(own), std::max<LONG>(332, RectWidth(bar))) << seg->GetDeviceType();
        EXPECT_GE(RectHeight(own), 639) << seg->GetDeviceType();
        const QRect outer = panel->GetWidget()->frameGeometry();
        if (RectHeight(own) > 639) {
            EXPECT_EQ(outer.bottom() + 1, bar.bottom) << seg->GetDeviceType();
        }
        Shot(name);
        ::SendMessage(panel->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(PumpUntil([&] { return !panel->GetSafeHwnd(); })) << seg->GetDeviceType();
    }
    // Every type with an input of the sample has its panel (the QX72 has outputs only, the NET
    // module is another station's).
    for (const char* type : {"Тесморин-М QX21", "Тесморин-М QX42", "Сирвел-200", "Омбрекс 24-40", "Тесморин-М QX31"})
        EXPECT_TRUE(types.count(type)) << type;

    // The archive viewer, and the filter's three pages.
    app.OnCommand(ID_VIEW_ARCHIVE);
    PCArchDlg* viewer = app.Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return viewer->IsWindowVisible(); }));
    Settle();
    ExpectTextsFit(viewer->GetWidget(), "archive viewer");
    Shot("archive", {viewer->GetWidget()->window()});
    // A resize by the window manager: the list takes the room, the buttons keep to the corner.
    {
        QWidget* window = viewer->GetWidget()->window();
        QWidget* list = viewer->m_List.GetWidget();
        QWidget* close = viewer->GetDlgItem(IDCANCEL)->GetWidget();
        const QSize before = window->size(), listBefore = list->size();
        const QPoint closeBefore = close->pos();
        window->resize(before + QSize(240, 160));
        Settle();
        EXPECT_EQ(window->size(), before + QSize(240, 160));
        EXPECT_EQ(list->size(), listBefore + QSize(240, 160));
        EXPECT_EQ(close->pos(), closeBefore + QPoint(240, 160));
        ExpectTextsFit(viewer->GetWidget(), "archive viewer resized");
        Shot("archive-resized", {window});
        // Never smaller than laid out.
        window->resize(before - QSize(100, 100));
        Settle();
        EXPECT_EQ(window->size(), before);
    }
    // The segment page with more rows than the sample has, the numbers past 9 among them.
    std::vector<PCFilterSegment>& segments = PCGetArchContext().segments;
    for (int i = static_cast<int>(segments.size()); i < 12; ++i)
        segments.push_back({"Участок " + std::to_string(i + 1), "Тесморин-М QX21", "", 0x0001A000u + static_cast<DWORD>(i), 1});
    viewer->OnFilter();
    PCFilterDlg* filter = PCGetFilterDlg();
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return filter->IsWindowVisible(); }));
    for (int page = 0; page < 3; ++page) {
        filter->m_Tab.SelectTab(page);
        Settle();
        ExpectTextsFit(filter->GetWidget(), "filter page " + std::to_string(page + 1));
        if (page == 2) {
            EXPECT_GE(filter->m_Tab3.m_List.GetItemCount(), 11);
            ExpectColumnsFit(filter->m_Tab3.m_List, "segments");
        }
        Shot("filter-" + std::to_string(page + 1), {filter->GetWidget()->window()});
    }
    filter->ShowWindow(SW_HIDE);
    viewer->ShowWindow(SW_HIDE);

    // An alarm on the QX21's first input: the alarm list over the strip.
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] |= 0x01; });
    ASSERT_TRUE(PumpUntil([&] { return !StripAlarms(doc).empty(); }));
    PCAlarmListDlg* list = doc->m_AlarmMsgDlg.GetAlarmList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible(); }));
    Settle();
    Shot("alarms");

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

// The sample's QX21 module declares its three inputs: the panel of each of its two zones opens on
// that zone's channel, with the inputs but the last offered.
TEST_P(LiveScreens, BothZonesOfTheQX21OpenOnTheirChannel)
{
    SkipUnderTsan();
    ASSERT_TRUE(app.InitInstance());
    frame = app.Frame();
    frame->m_bAutoDelete = false;
    app.SetRights([](int) { return true; });
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    const struct {
        const char* zone;
        int channel;
        const char* name;
    } cases[] = {{"Север: зона 1", 0, "Вход 1"}, {"Север: зона 2", 1, "Вход 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const int index = segs.FindSegment(c.zone);
        ASSERT_GE(index, 0);
        frame->SelectSegment(index, false);
        frame->OpenDevicePanel();
        SCDevicePTPIPDlg* panel = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            panel = dynamic_cast<SCDevicePTPIPDlg*>(OpenPanel());
            return panel && panel->GetItemText(SCDeviceDlg::IdSegmentName) == c.zone;
        }));
        EXPECT_EQ(panel->GetChanelList().GetCount(), 2);
        ASSERT_EQ(panel->GetChanelList().GetCurSel(), c.channel);
        EXPECT_EQ(panel->GetChanelList().GetLBText(c.channel), c.name);
    }
    // Closed as the others are: a frame left open keeps the station's port for the next test.
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Screens, LiveScreens, ::testing::Values(std::make_pair(1920, 1080), std::make_pair(1280, 1024)),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });
