// The whole program code on the sample installation with simulated converters: every device
// polled, the remote stations' segments bound, and a close that waits for the busy ports (also when
// a converter is lost on the way, or a port's idle event comes after the pass that dequeued) and
// ends with every port idle; a stop signal's close.
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/network/SCStationLinks.h"

using namespace apptest;

namespace {

using RunTest = WorkstationTest;

// Requests of the 8C state poll sent to each bus address, over both converters.
std::map<uint8_t, int> PollsByAddress()
{
    std::map<uint8_t, int> out;
    for (const wchar_t* serial : {L"0001", L"0002"})
        if (sim::Converter* c = sim::Hub::Get().Find(serial))
            for (const sim::Converter::Sent& s : c->Requests())
                if (s.frame.size() > 2 && s.frame[2] == 0x8C)
                    ++out[s.frame[0]];
    return out;
}

// Each of the four polled devices was polled n times at least.
bool EveryDevicePolled(int n)
{
    const std::map<uint8_t, int> polls = PollsByAddress();
    for (uint8_t address : {1, 2, 4, 5})
        if (polls.count(address) == 0 || polls.at(address) < n)
            return false;
    return true;
}

// host -> segments of every outgoing station link.
std::map<std::string, std::vector<std::string>> LinkSegments(CMainFrame& frame)
{
    std::map<std::string, std::vector<std::string>> out;
    SCClients& clients = frame.GetLinks()->GetClients();
    for (DWORD i = 0; i < clients.GetCount(); ++i) {
        std::vector<std::string>& names = out[clients.GetAt(i)->m_strHost];
        for (DWORD k = 0; k < clients.GetAt(i)->m_Segments.GetCount(); ++k)
            names.push_back(clients.GetAt(i)->m_Segments.GetStr(k));
    }
    return out;
}

// Takes the frame's port events and hands each on to the frame, between two hooks.
class BusEventRelay : public CWnd {
public:
    explicit BusEventRelay(CMainFrame& frame) : m_frame(frame.GetSafeHwnd())
    {
        CreateHandle();
        frame.GetBus().SetNotifyWindow(GetSafeHwnd(), CMainFrame::kMsgBusEvent);
    }
    ~BusEventRelay() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != CMainFrame::kMsgBusEvent)
            return CWnd::WindowProc(message, wParam, lParam);
        if (before)
            before(wParam);
        const LRESULT result = ::SendMessage(m_frame, message, wParam, lParam);
        if (after)
            after(wParam);
        return result;
    }
    std::function<void(WPARAM)> before;
    std::function<void(WPARAM)> after;

private:
    HWND m_frame;
};

}  // namespace

TEST_F(RunTest, EveryDeviceIsPolledAndTheCloseWaitsForTheBusyPorts)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    frame->m_bAutoDelete = false;
    const HWND hwnd = frame->GetSafeHwnd();

    // The four polled devices (the converter's own module is not polled) answer again and again.
    ASSERT_TRUE(PumpUntil([] { return EveryDevicePolled(3); }));
    EXPECT_EQ(PollsByAddress().count(3), 0u);

    // The remote station's segment has a device of its own and is served through its host.
    LCPTPIPSegments& segments = frame->GetBus().GetSegments();
    LCPTPIPSegment* remote = segments.GetSegment(static_cast<DWORD>(segments.FindSegment("Пост 2: зона 1")));
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(frame->GetRemoteDevices().GetCount(), 1u);
    EXPECT_EQ(remote->GetDevice(), frame->GetRemoteDevices().GetDevice(0));
    EXPECT_EQ(remote->GetDevice()->GetSpeed(), 4800u);
    EXPECT_EQ(remote->GetSerial(), 0u);
    EXPECT_EQ(LinkSegments(*frame), (std::map<std::string, std::vector<std::string>>{{StationAddressOfTest(2), {"Пост 2: зона 1"}}}));

    // Close while a reply is held back: the window waits for the port; a second close is not asked.
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    c1->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return c1->Held() > 0; }));
    boxes.Clear();
    boxes.SetAnswer(IDYES);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(frame->GetBus().IsClosing());
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(frame->IsClosePending());
    EXPECT_EQ(frame->GetLinks()->GetListener().GetPort(), 0);  // the links closed first
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes.Count(), 1u);
    c1->SetGate(false);
    c1->Release();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_TRUE(frame->GetBus().AllPortsIdle());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    delete frame;
    app.ExitInstance();
}

// A port's reader may post its idle event after the pass that dequeued its last commands (here
// every pass of event 1 during the close waits until the reader has taken its reply and posted
// it). The close waits through those passes and ends with the idle pass after them.
TEST_F(RunTest, ACloseEndsWithTheIdlePassAfterThePassThatDequeued)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    frame->m_bAutoDelete = false;
    const HWND hwnd = frame->GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([] { return EveryDevicePolled(2); }));

    LCPTPIP& bus = frame->GetBus();
    BusEventRelay relay(*frame);
    int held = 0;
    DWORD last = 0;  // the event whose pass ended the close
    relay.before = [&](WPARAM event) {
        if ((event & 0xFF) != LCPTPIPPort::EventContinue || !bus.IsClosing())
            return;
        const LCPTPIPPort* port = bus.FindPort(static_cast<DWORD>(event >> 8));
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(bustest::WaitQuietly([&] { return !(port->GetFlags() & LCPTPIPPort::FlagBusy); }));
        ++held;
    };
    relay.after = [&](WPARAM event) {
        if (!last && !IsWindow(hwnd))
            last = static_cast<DWORD>(event & 0xFF);
    };
    bustest::Drain();  // what was posted to the frame itself before
    // Closed while a reply is held back: the port runs on when the close begins.
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    c1->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return c1->Held() > 0; }));
    boxes.SetAnswer(IDYES);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(bus.IsClosing());
    ASSERT_TRUE(IsWindow(hwnd));
    c1->SetGate(false);
    c1->Release();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_GT(held, 0);
    EXPECT_EQ(last, LCPTPIPPort::EventIdle);
    EXPECT_TRUE(bus.AllPortsIdle());
    relay.before = nullptr;
    relay.after = nullptr;
    delete frame;
    app.ExitInstance();
}

TEST_F(RunTest, ACloseCompletesWhenAConverterIsLostOnTheWay)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(PumpUntil([] { return PollsByAddress()[1] >= 2; }));
    sim::Hub::Get().Find(L"0001")->Unplug();
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(RunTest, AStopSignalClosesWithoutRightOrQuestionAndNeverFromInsideAModalLoop)
{
    SetUserNameOverride("Работа");  // a stop from outside does not switch the computer off
    RecordingPower power;
    TestApp app;
    app.SetRights([](int right) { return right != 2; });
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    frame->m_bAutoDelete = false;
    const HWND hwnd = frame->GetSafeHwnd();
    boxes.Clear();
    // The signal comes while a modal dialog runs: the dialog closes, the frame only after its loop.
    QDialog modal;
    bool timedOut = false;
    QTimer::singleShot(0, &modal, [&] { app.CloseOnStopSignal(); });
    QTimer::singleShot(20000, &modal, [&] {
        timedOut = true;
        modal.reject();
    });
    modal.exec();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(frame->GetBus().IsClosing() && frame->GetBus().AllPortsIdle());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(power.powerOffs, 0);
    delete frame;
    app.ExitInstance();
}

TEST_F(RunTest, RemoteSegmentsShareOneLinkPerHostAndNeverAskForTheirDevice)
{
    // Two more remote segments on the same host, one of them with a serial number, and a name twice
    // (its host by its address: a row written twice would be loaded once).
    const std::string table = inst.Root() + "/Object/Data/Segments/Segments.table";
    std::ifstream in(table, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_TRUE(CountMoreSegments(text, 2));
    text += "|Пост 2: зона 2|Тесморин-М QX21 NET|Вход|Вход 2|0001B001|Пост 2\r\n";
    text += "|Пост 2: зона 1|Тесморин-М QX21 NET|Вход|Вход 1|0|" + StationAddressOfTest(2) + "\r\n";
    inst.Write("Object/Data/Segments/Segments.table", text);

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    for (const MessageBoxCall& call : boxes.Calls())
        EXPECT_EQ(call.caption, "Система прав доступа") << call.text;

    ASSERT_EQ(frame->GetRemoteDevices().GetCount(), 3u);
    EXPECT_EQ(frame->GetRemoteDevices().GetDevice(1)->GetSerial(), 0x0001B001u);
    LCPTPIPSegments& segments = frame->GetBus().GetSegments();
    EXPECT_EQ(segments.GetSegment(static_cast<DWORD>(segments.FindSegment("Пост 2: зона 2")))->GetSerial(), 0u);
    EXPECT_EQ(LinkSegments(*frame),
              (std::map<std::string, std::vector<std::string>>{{StationAddressOfTest(2), {"Пост 2: зона 1", "Пост 2: зона 2"}}}));

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}
