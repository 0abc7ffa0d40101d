// The frame's window side on the sample with simulated converters: the status bar's port panes, the
// timers and the close paths, the disarmed segments across restarts, device arrival, and converters
// plugged, unplugged and plugged again while the frame runs, read back from the archive.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/SCUncheckedDBT.h"
#include "workstation/WSDeviceArrivalWatch.h"

using namespace apptest;

namespace {

using FrameTest = WorkstationTest;

struct Row {
    std::string segment;
    std::string message;
    bool operator==(const Row& o) const { return segment == o.segment && message == o.message; }
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.segment.size() << " bytes | " << r.message.size() << " bytes}";
}

// The archive's rows, read from its database once the program has ended.
std::vector<Row> ArchiveRows(const std::string& root)
{
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root + "/Object/Data/Arch/Arch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT segment, message FROM Arch ORDER BY id", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

LCPTPIPSegment* Segment(CMainFrame* frame, const char* name)
{
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    const int i = segs.FindSegment(name);
    return i < 0 ? nullptr : segs.GetSegment(static_cast<DWORD>(i));
}

DWORD StateOf(CMainFrame* frame, const char* name)
{
    LCPTPIPSegment* seg = Segment(frame, name);
    return seg && seg->GetChanel() ? seg->GetChanel()->GetStateIndex() : 0xFFFFFFFF;
}

void SetInput(CMainFrame* frame, const char* name, DWORD state)
{
    LCPTPIPSegment* seg = Segment(frame, name);
    ASSERT_NE(seg, nullptr);
    seg->GetDevice()->SetChanelState(LCPTPIPDevice::KindInput, static_cast<DWORD>(seg->GetIndex()), state);
}

LCPTPIPDevice* ConverterDevice(CMainFrame* frame)
{
    LCPTPIPDevices& devices = frame->GetBus().GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i)
        if (devices.GetDevice(i)->IsType("Тесморин-М QX72"))
            return devices.GetDevice(i);
    return nullptr;
}

DWORD ConverterState(CMainFrame* frame)
{
    LCPTPIPDevice* d = ConverterDevice(frame);
    return d ? d->GetChanel(LCPTPIPDevice::KindDevice, 0)->GetStateIndex() : 0xFFFFFFFF;
}

}  // namespace

TEST_F(FrameTest, PortPanesShowTheLastSecondsCountsOnceAndTheTimersRunAsTabled)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();

    // Id, period, periods; running after creation: 4 and 5 only.
    const struct {
        UINT period, periods;
        bool running;
    } kTimers[] = {{1000, 1, false}, {500, 2, false}, {500, 2, false}, {500, 1, true},
                   {1000, 1, true},  {1000, 30, false}, {90, 1, false}};
    for (int i = 0; i < 7; ++i) {
        LCWndTimer& t = frame->GetTimer(i + 1);
        if (i + 1 == 2 || i + 1 == 3) {
            // The station links set these ids (500 ms x 2) themselves when a connection closes.
            EXPECT_EQ(t.m_pOwner, nullptr) << i + 1;
            continue;
        }
        EXPECT_EQ(t.m_nId, static_cast<UINT_PTR>(i + 1));
        EXPECT_EQ(t.m_nPeriod, kTimers[i].period) << i + 1;
        EXPECT_EQ(t.m_nPeriods, kTimers[i].periods) << i + 1;
        // Timer 1 may run already: the first states of the segments are archived at start.
        if (i != 0) {
            EXPECT_EQ(t.IsRunning(), kTimers[i].running) << i + 1;
        }
    }
    // An archive event arms the writer's wake-up.
    frame->PostArchiveEvent(1, 1700000000, "№ 0009", "проверка");
    EXPECT_TRUE(frame->GetTimer(1).IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !frame->GetTimer(1).IsRunning(); }));

    // The counters are taken once: a second display right after shows zeros. Replies are held
    // meanwhile so that the first port's counts stand still.
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    c1->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return c1->Held() > 0; }));
    LCPTPIPPort* port = frame->GetBus().GetPort(0);
    port->m_dwFrames = 7;
    port->m_dwErrors = 2;
    CStatusBar& bar = frame->GetStatusBar();
    frame->UpdatePortPanes();
    EXPECT_EQ(bar.GetPaneText(2), "0001 [7/2]");
    EXPECT_EQ(bar.GetPaneText(4), "");  // two ports: the third pane is empty
    frame->UpdatePortPanes();
    EXPECT_EQ(bar.GetPaneText(2), "0001 [0/0]");
    // The widest figure a pane can show is shown whole.
    port->m_dwFrames = 0xFFFFFFFF;
    port->m_dwErrors = 0xFFFFFFFF;
    frame->UpdatePortPanes();
    ASSERT_EQ(bar.GetPaneText(2), "0001 [4294967295/4294967295]");
    const QList<QLabel*> panes = bar.GetWidget()->findChildren<QLabel*>();
    const auto pane = std::find_if(panes.begin(), panes.end(), [](const QLabel* l) { return l->text().startsWith("0001 ["); });
    ASSERT_NE(pane, panes.end());
    EXPECT_GE((*pane)->width(), (*pane)->sizeHint().width());
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_port_panes_widest.png"));
    c1->SetGate(false);
    c1->Release();

    // A second of polling, as the clock panel shows it.
    ASSERT_TRUE(PumpUntil([&] { return port->m_dwFrames.load() >= 5; }));
    frame->UpdatePortPanes();
    EXPECT_EQ(bar.GetPaneText(2).rfind("0001 [", 0), 0u);
    EXPECT_EQ(bar.GetPaneText(3).rfind("0002 [", 0), 0u);
    EXPECT_NE(bar.GetPaneText(2), "0001 [0/0]");
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_port_panes.png"));

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(FrameTest, TimersFourToSixRunWhileTheCloseIsAskedOrWaitsAndStopWithTheWindow)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    frame->m_bAutoDelete = false;
    const HWND hwnd = frame->GetSafeHwnd();
    auto running = [&](int id) { return frame->GetTimer(id).IsRunning(); };

    // While the question waits the output relays, the per-second work and the handover go on (a
    // siren switched by an alarm must sound); answered No or refused by the right, nothing stopped.
    frame->GetTimer(6).Start();
    bool runningAtQuestion = false;
    int questions = 0;
    const MessageBoxSink previous = SetMessageBoxSink([&](const MessageBoxCall& call) {
        if (call.text == "Завершить работу системы ?") {
            ++questions;
            runningAtQuestion = running(4) && running(5) && running(6);
        }
        return IDNO;
    });
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    SetMessageBoxSink(previous);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(runningAtQuestion);
    EXPECT_TRUE(running(4) && running(5) && running(6));
    app.SetRights([](int right) { return right != 2; });
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(running(4) && running(5) && running(6));
    app.SetRights(nullptr);

    // Waiting for a busy port: the relays, the per-second work and the handover go on while the
    // close is pending; every timer is gone with the window.
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    c1->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return c1->Held() > 0; }));
    frame->PostArchiveEvent(1, 1700000000, "№ 0009", "проверка");
    boxes.SetAnswer(IDYES);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(frame->IsClosePending());
    EXPECT_TRUE(running(4) && running(5) && running(6));
    EXPECT_TRUE(running(1));
    c1->SetGate(false);
    c1->Release();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    for (int id = 1; id <= 7; ++id)
        EXPECT_FALSE(running(id)) << id;
    delete frame;
    app.ExitInstance();
}

TEST_F(FrameTest, DisarmedInputsStayDisarmedAcrossARestart)
{
    const std::string file = inst.Root() + "/Object/Data/Settings/Unchecked.tbl";
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        // Applied at the first poll, before any view is needed; no file: nothing shown.
        ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        SetInput(frame, "Север: зона 1", 1);
        SetInput(frame, "Восток: зона 1", 1);
        SetInput(frame, "Пост 2: зона 1", 1);  // a remote station's input is not saved
        boxes.Clear();
        EXPECT_TRUE(CloseWorkstation(app));
        EXPECT_EQ(boxes.Count(), 1u);  // the confirmation only
        app.ExitInstance();
    }
    std::vector<std::string> names;
    std::string error;
    DWORD code = 0;
    ASSERT_TRUE(SCUncheckedDBT::Load(file, names, error, code)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Север: зона 1", "Восток: зона 1"}));

    // Names of an output, a remote input and no segment at all are not applied.
    SCUncheckedDBT::Save(file, {"Север: зона 1", "Ворота: сирена", "Пост 2: зона 1", "Нет такого"});
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        const DWORD siren = StateOf(frame, "Ворота: сирена");
        const DWORD remote = StateOf(frame, "Пост 2: зона 1");
        ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        EXPECT_EQ(StateOf(frame, "Север: зона 1"), 1u);
        EXPECT_NE(StateOf(frame, "Север: зона 2"), 1u);
        EXPECT_NE(StateOf(frame, "Восток: зона 1"), 1u);
        EXPECT_EQ(StateOf(frame, "Ворота: сирена"), siren);
        EXPECT_EQ(StateOf(frame, "Пост 2: зона 1"), remote);
        // The converter's own module follows its port.
        EXPECT_EQ(ConverterState(frame), 1u);
        // No local input disarmed at the close: the names that were not applied stay in the file.
        SetInput(frame, "Север: зона 1", 2);
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    ASSERT_TRUE(SCUncheckedDBT::Load(file, names, error, code)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Ворота: сирена", "Пост 2: зона 1", "Нет такого"}));

    // A damaged file: the defaults, and the operator is told.
    inst.Write("Object/Data/Settings/Unchecked.tbl", "damaged");
    {
        boxes.Clear();
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        // The box is posted from the poll's completion pass and shown after it.
        ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1u; }));
        EXPECT_EQ(boxes.Last().caption, "Ошибка загрузки настроек");
        const std::string tail = "\n\nПрименены настройки по умолчанию.";
        ASSERT_GT(boxes.Last().text.size(), tail.size());
        EXPECT_EQ(boxes.Last().text.substr(boxes.Last().text.size() - tail.size()), tail);
        EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
        EXPECT_NE(StateOf(frame, "Север: зона 1"), 1u);
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
}

TEST_F(FrameTest, AnArrivingHidDeviceLetsAMissingConverterBeOpenedAtOnce)
{
    const std::string dev = inst.Root() + "/dev";
    std::filesystem::create_directories(dev);
    WSDeviceArrivalWatch::SetDeviceFolder(dev);
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    LCPTPIPPort* port = frame->GetBus().GetPort(0);
    ASSERT_TRUE(PumpUntil([&] { return port->IsOpen(); }));

    // Without the per-second reopen a lost converter stays closed once its open attempt is spent.
    frame->GetTimer(5).Stop();
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    c1->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !port->IsOpen() && port->GetOpenPermission() == 0; }));
    c1->Plug();
    WSDeviceNotice other{WSDeviceArrivalWatch::ClassOther, "ttyUSB0"};
    ::SendMessage(frame->GetSafeHwnd(), WM_DEVICECHANGE, WSDeviceNotice::kDeviceArrival, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(port->GetOpenPermission(), 0);
    // A new hidraw node: the port opens its converter again.
    std::ofstream(dev + "/hidraw3") << "";
    ASSERT_TRUE(PumpUntil([&] { return port->IsOpen(); }));

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
    WSDeviceArrivalWatch::SetDeviceFolder("");
}

TEST_F(FrameTest, PluggingUnpluggingAndReplugAConverterAreArchived)
{
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        LCPTPIPPort* port = frame->GetBus().GetPort(0);
        ASSERT_TRUE(PumpUntil([&] { return port->IsOpen() && frame->IsUncheckedLoaded(); }));
        EXPECT_EQ(ConverterState(frame), 1u);
        sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
        c1->Unplug();
        // The converter's notice reaches the frame through its queue after the port has closed.
        ASSERT_TRUE(PumpUntil([&] { return !port->IsOpen() && ConverterState(frame) == 3u; }));
        c1->Plug();
        ASSERT_TRUE(PumpUntil([&] { return port->IsOpen() && ConverterState(frame) == 1u; }));
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    std::vector<Row> converter;
    for (const Row& r : ArchiveRows(inst.Root()))
        if (r.segment == "№ 0001")
            converter.push_back(r);
    // The converters opened at start-up before the frame subscribed: their module's state came
    // from the first poll's check of the ports instead.
    ASSERT_EQ(converter.size(), 2u);
    EXPECT_TRUE(converter[0].message == "Отключен преобразователь USB-RS485(запись)" ||
                converter[0].message == "Отключен преобразователь USB-RS485(чтение)")
        << converter[0];
    EXPECT_EQ(converter[1].message, "Подключен преобразователь USB-RS485");
}

TEST_F(FrameTest, TheBusHoldsOneOutputChannelRecordPerOutputSegmentOfADevice)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    std::vector<std::string> outputs;
    LCPTPIPSegments& segs = frame->GetBus().GetSegments();
    for (DWORD i = 0; i < segs.GetCount(); ++i)
        if (segs.GetSegment(i)->GetKind() == LCPTPIPDevice::KindOutput && segs.GetSegment(i)->GetDevice())
            outputs.push_back(segs.GetSegment(i)->GetName());
    SCOutChannelsParamDBT& table = frame->GetBus().GetOutChannels();
    std::vector<std::string> records;
    for (DWORD r = 0; r < table.m_nRecords; ++r)
        records.emplace_back(table[r][0u].GetValueAsSZ());
    EXPECT_FALSE(outputs.empty());
    EXPECT_EQ(records, outputs);
    for (const MessageBoxCall& call : boxes.Calls())
        EXPECT_NE(call.caption, "Сообщение об ошибке") << call.text;
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}
