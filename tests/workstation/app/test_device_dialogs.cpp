// The frame's device dialog table: filled by the program from the dialog library, each dialog
// reporting to the frame as its host; the panel opening by device type; a close that keeps the bus
// running until every dialog's commands have left the queues.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFont>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/WSDeviceDlgTable.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPSegment.h"
#include "devicedlg/SCDeviceDlg.h"
#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"
#include "tests/workstation/app/AppTestKit.h"
#include "ui/DlgTemplate.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"

using namespace apptest;

namespace {

constexpr UINT kTemplate = 798;
constexpr const char* kSirvelClass = "SCPTPIP_Sirvel_200_Dlg";
constexpr const char* kQX21Class = "SCPTPIP_Tesmorin_M_QX21_Dlg";

void RegisterTemplate()
{
    DlgTemplate t;
    t.id = kTemplate;
    t.cx = 200;
    t.cy = 60;
    t.items.push_back(DlgItem{DlgCtl::Static, 0, "Название участка:", 5, 5, 90, 13});
    t.items.push_back(DlgItem{DlgCtl::Edit, SCDeviceDlg::IdSegmentName, "", 97, 5, 100, 12});
    RegisterDlgTemplate(t);
}

// A dialog with no commands of its own, for one device type.
class TypeDlg : public SCDeviceDlg {
public:
    explicit TypeDlg(const char* type) : SCDeviceDlg(kTemplate), m_type(type) {}
    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return m_type; }
    void Refresh() override
    {
        SCDeviceDlg::Refresh();
        SetItemText(IdSegmentName, GetRecord().source.c_str());
        ++refreshes;
    }
    int refreshes = 0;

private:
    const char* m_type;
};

// A frame-side dialog whose commands take a few bus events to leave.
class SlowAbortDlg : public WSDeviceDlg {
public:
    explicit SlowAbortDlg(CMainFrame& frame) : m_frame(frame) {}
    bool IsBusDialog() const override { return true; }
    void SetBus(LCPTPIP* bus) override { this->bus = bus; }
    bool IsForDeviceType(const std::string&) const override { return false; }
    bool AbortBusCommands() override
    {
        // The bus is still running while the dialog's commands are leaving.
        if (asked < 3)
            runningWhileAsked = runningWhileAsked && !m_frame.GetBus().IsClosing();
        return ++asked >= 3;
    }
    void DestroyDialogWindow() override { destroyed = true; }
    bool OpenPanel(const SCDevSegmentRecord&, CWndWidget*, int, int, int, int) override { return false; }
    void RequestClose() override {}

    static inline int asked = 0;
    static inline bool runningWhileAsked = true;
    static inline bool destroyed = false;
    LCPTPIP* bus = nullptr;

private:
    CMainFrame& m_frame;
};

class DeviceDlgTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        RegisterTemplate();
    }
    void TearDown() override
    {
        for (const char* name : kDeviceDlgClasses)
            WSRegisterDeviceDlgFactory(name, nullptr);
        WorkstationTest::TearDown();
    }
};

TypeDlg* TableDialog(CMainFrame* frame, size_t index)
{
    auto* adapter = dynamic_cast<WSDeviceDlgAdapter*>(frame->GetDeviceDlg(index));
    return adapter ? dynamic_cast<TypeDlg*>(adapter->GetDialog()) : nullptr;
}

size_t IndexOf(const char* className)
{
    for (size_t i = 0; i < kDeviceDlgCount; ++i)
        if (std::string(kDeviceDlgClasses[i]) == className)
            return i;
    return kDeviceDlgCount;
}

}  // namespace

TEST_F(DeviceDlgTest, TheProgramFillsTheTableAndTheFrameHostsThePanels)
{
    WSRegisterDeviceDialogs({{kSirvelClass, [] { return std::make_unique<TypeDlg>("Сирвел-200"); }},
                             {kQX21Class, [] { return std::make_unique<TypeDlg>("Тесморин-М QX21"); }}});
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    TypeDlg* sirvel = TableDialog(frame, IndexOf(kSirvelClass));
    TypeDlg* qx21 = TableDialog(frame, IndexOf(kQX21Class));
    ASSERT_NE(sirvel, nullptr);
    ASSERT_NE(qx21, nullptr);
    size_t filled = 0;
    for (size_t i = 0; i < kDeviceDlgCount; ++i)
        filled += frame->GetDeviceDlg(i) != nullptr;
    EXPECT_EQ(filled, 2u);
    EXPECT_EQ(sirvel->GetHost(), static_cast<SCDeviceDlgHost*>(frame));

    // The host: segments of a channel, records, rights, the application font.
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    const DWORD zone1 = static_cast<DWORD>(segs.FindSegment("Север: зона 1"));
    LCPTPIPSegment* seg = segs.GetSegment(zone1);
    EXPECT_EQ(frame->FindChannelSegments(seg->GetDevice(), seg->GetKind(), seg->GetIndex()), std::vector<DWORD>{zone1});
    SCDevSegmentRecord record;
    EXPECT_GE(frame->FillSegmentRecord(zone1, record), 0);
    EXPECT_EQ(record.source, "Север: зона 1");
    EXPECT_EQ(record.object, static_cast<LONG>(zone1));
    EXPECT_EQ(record.device, seg->GetDevice());
    EXPECT_EQ(frame->FillSegmentRecord(9999, record), -1);
    app.SetRights([](int right) { return right != 3; });
    EXPECT_FALSE(frame->CheckRight(3));
    EXPECT_TRUE(frame->CheckRight(2));
    app.SetRights(nullptr);
    ASSERT_NE(frame->GetDialogFont(), nullptr);
    EXPECT_EQ(frame->GetDialogFont()->family(), "Microsoft Sans Serif");

    // The panel of the record's type opens placed and locked; opening another closes it.
    ASSERT_GE(frame->FillSegmentRecord(zone1, record), 0);
    ASSERT_TRUE(frame->OpenDevicePanelFor(record, frame, 40, 60, 332, 639));
    ASSERT_TRUE(qx21->GetSafeHwnd());
    EXPECT_TRUE(qx21->IsWindowVisible());
    EXPECT_TRUE(qx21->IsPositionLocked());
    EXPECT_EQ(qx21->refreshes, 1);
    EXPECT_EQ(qx21->GetItemText(SCDeviceDlg::IdSegmentName), "Север: зона 1");
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(qx21->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_device_panel.png"));
    qx21->LogAction("Порог изменён");

    const DWORD south = static_cast<DWORD>(segs.FindSegment("Юг: зона 1"));
    ASSERT_GE(frame->FillSegmentRecord(south, record), 0);
    ASSERT_TRUE(frame->OpenDevicePanelFor(record, frame, 40, 60, 332, 639));
    EXPECT_TRUE(sirvel->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return !qx21->GetSafeHwnd(); }));
    // Switched back and forth faster than the closes are delivered: a close asked for an earlier
    // opening leaves the panel opened again.
    SCDevSegmentRecord north;
    ASSERT_GE(frame->FillSegmentRecord(zone1, north), 0);
    ASSERT_TRUE(frame->OpenDevicePanelFor(north, frame, 40, 60, 332, 639));
    ASSERT_TRUE(frame->OpenDevicePanelFor(record, frame, 40, 60, 332, 639));
    ASSERT_TRUE(frame->OpenDevicePanelFor(north, frame, 40, 60, 332, 639));
    // Posted in order: the earlier request to this panel was delivered before the Sirvel's last one.
    ASSERT_TRUE(PumpUntil([&] { return !sirvel->GetSafeHwnd(); }));
    EXPECT_TRUE(qx21->GetSafeHwnd());
    ::PostMessage(qx21->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !qx21->GetSafeHwnd(); }));
    // No dialog for the type: nothing opens.
    const DWORD gate = static_cast<DWORD>(segs.FindSegment("Ворота: калитка"));
    ASSERT_GE(frame->FillSegmentRecord(gate, record), 0);
    EXPECT_FALSE(frame->OpenDevicePanelFor(record, frame, 40, 60, 332, 639));
    // As the scheme view asks for the selected segment: the panel of its device type opens.
    frame->SelectSegment(static_cast<int>(zone1), false);
    frame->OpenDevicePanel();
    EXPECT_TRUE(qx21->GetSafeHwnd());
    EXPECT_EQ(qx21->GetItemText(SCDeviceDlg::IdSegmentName), "Север: зона 1");
    // The panel covers the action bar: the bar's window rectangle raised by 20 pixels, at least
    // 332 x 639 (its client area), its frame no higher than the frame's menu bar, which stays
    // clear, and its bottom the bar's.
    if (auto* doc = dynamic_cast<CVESKSysDoc*>(frame->GetActiveSysView()->GetDocument());
        doc && doc->m_ActionBar.GetSafeHwnd()) {
        RECT bar, panel;
        doc->m_ActionBar.GetWindowRect(&bar);
        qx21->GetWindowRect(&panel);
        const QWidget* menu = frame->GetMainWindow()->menuWidget();
        ASSERT_TRUE(menu);
        const LONG belowMenu = menu->mapToGlobal(QPoint(0, menu->height())).y();
        EXPECT_EQ(panel.left, bar.left);
        EXPECT_EQ(panel.top, std::max<LONG>(bar.top - 20, belowMenu));
        EXPECT_EQ(RectWidth(panel), std::max<LONG>(RectWidth(bar), 332));
        const QRect outer = qx21->GetWidget()->frameGeometry();
        EXPECT_EQ(outer.top(), panel.top);
        EXPECT_EQ(std::max<LONG>(outer.bottom() + 1, panel.top + 639 + outer.height() - RectHeight(panel)), bar.bottom);
    } else {
        ADD_FAILURE() << "no action bar";
    }
    // Output segments have no panel.
    ::PostMessage(qx21->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !qx21->GetSafeHwnd() && !sirvel->GetSafeHwnd(); }));
    frame->SelectSegment(segs.FindSegment("Ворота: сирена"), false);
    frame->OpenDevicePanel();
    EXPECT_FALSE(qx21->GetSafeHwnd());

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();

    // The adjustment is archived for the segment with the operator's text.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((inst.Root() + "/Object/Data/Arch/Arch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT segment FROM Arch WHERE message = ?", -1, &st, nullptr), SQLITE_OK);
    const std::string text = "Порог изменён";
    sqlite3_bind_text(st, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), "Север: зона 1");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The program's own Ombrex panel, opened from the frame as the scheme view asks: its cyclic read
// shows the sample detector's values and keeps following the detector. The idle test stops the
// read (the reply "Прервано"), and only a refresh starts it again.
TEST_F(DeviceDlgTest, APanelOpenedFromTheFrameReadsItsParameters)
{
    WSRegisterDeviceDialogs();
    TestApp app;
    app.SetRights([](int) { return true; });
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    frame->SelectSegment(segs.FindSegment("Склад: периметр"), false);
    frame->OpenDevicePanel();
    auto* adapter = dynamic_cast<WSDeviceDlgAdapter*>(frame->GetDeviceDlg(IndexOf("SCPTPIP_Ombrex2440_Dlg")));
    ASSERT_NE(adapter, nullptr);
    auto* panel = dynamic_cast<SCPTPIP_Ombrex_Dlg*>(adapter->GetDialog());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->GetSafeHwnd());
    const auto signal = [&] { return panel->m_SignalEdit.GetWindowText(); };
    ASSERT_TRUE(PumpUntil([&] { return signal() == "3 Дб."; })) << signal();
    EXPECT_EQ(panel->GetItemText(SCDeviceDlg::IdSegmentName), "Склад: периметр");
    EXPECT_EQ(panel->GetItemText(SCDeviceDlg::IdDeviceNumber), "00062401");
    EXPECT_EQ(panel->m_RangeList.GetCurSel(), 4);  // 30 m
    EXPECT_EQ(panel->m_BoundEdit.GetWindowText(), "-6");
    EXPECT_EQ(panel->GetItemText(SCDeviceDlg::IdAction), "Чтение параметров");
    SampleDevices().at(0x10)->Edit([](sim::DeviceState& s) { s.regs[0x33] = 0xF6; });  // -10 dB
    ASSERT_TRUE(PumpUntil([&] { return signal() == "-10 Дб."; })) << signal();

    EXPECT_FALSE(panel->IsIdle());
    ASSERT_TRUE(PumpUntil([&] { return panel->GetItemText(SCDeviceDlg::IdActionState) == "Прервано (0)"; }));
    EXPECT_TRUE(panel->IsIdle());
    panel->Refresh();
    SampleDevices().at(0x10)->Edit([](sim::DeviceState& s) { s.regs[0x33] = 5; });
    EXPECT_TRUE(PumpUntil([&] { return signal() == "5 Дб."; })) << signal();

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(DeviceDlgTest, TheCloseKeepsTheBusRunningUntilEveryDialogsCommandsAreGone)
{
    SlowAbortDlg::asked = 0;
    SlowAbortDlg::runningWhileAsked = true;
    SlowAbortDlg::destroyed = false;
    SlowAbortDlg* dlg = nullptr;
    WSRegisterDeviceDlgFactory(kSirvelClass, [&](CMainFrame& frame) {
        auto d = std::make_unique<SlowAbortDlg>(frame);
        dlg = d.get();
        return d;
    });
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->bus, &frame->GetBus());
    frame->m_bAutoDelete = false;
    const HWND hwnd = frame->GetSafeHwnd();
    boxes.SetAnswer(IDYES);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(frame->IsClosePending());
    EXPECT_FALSE(frame->GetBus().IsClosing());
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_GE(SlowAbortDlg::asked, 3);
    EXPECT_TRUE(SlowAbortDlg::runningWhileAsked);
    EXPECT_TRUE(SlowAbortDlg::destroyed);
    EXPECT_TRUE(frame->GetBus().AllPortsIdle());
    delete frame;
    app.ExitInstance();
}
