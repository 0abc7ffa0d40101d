// Two workstations of one installation as two processes on the loopback, each on its own copy of
// the sample: station A (this binary run again as the serving station, driven over its standard
// input) owns the segments; station B (this test) mirrors two of them, sees A's alarm, switches A's
// segment as the mode letters of both allow, is restarted and served again, and claims control;
// a peer that A does not know is refused.
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "platform/Cp1251.h"
#include "tests/sim/SimPollReports.h"
#include "tests/workstation/app/ServingStation.h"
#include "tests/workstation/app/SegmentTestKit.h"
#include "workstation/network/SCHandover.h"
#include "workstation/network/SCStationLinks.h"

using namespace apptest;
using apptest::kReply;
using apptest::kServingRoot;

namespace {

constexpr const char* kZone1 = "Север: зона 1";
constexpr const char* kZone2 = "Север: зона 2";
constexpr const char* kSegments = "Object/Data/Segments/Segments.table";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

LCPTPIPSegment* SegmentNamed(CMainFrame& frame, const char* name)
{
    LCPTPIPSegments& segments = frame.GetBus().GetSegments();
    const int i = segments.FindSegment(name);
    return i < 0 ? nullptr : segments.GetSegment(static_cast<DWORD>(i));
}

DWORD StateOf(CMainFrame& frame, const char* name)
{
    LCPTPIPSegment* seg = SegmentNamed(frame, name);
    return seg && seg->GetChanel() ? seg->GetChanel()->m_dwState : 0xFFFFFFFF;
}

class TwoStations : public WorkstationTest {
protected:
    // Station B on the fixture's copy: A's two northern zones as mirrors (serial number 0, as the
    // sample's: each mirror has a virtual device of its own, and one with a serial number would
    // count as a device that does not answer), a segment of its own that
    // A mirrors, the mode letters given.
    void WriteStationB(const std::string& mode)
    {
        inst.WriteSettings("AllowedStations=\r\n", 0);
        if (m_sampleTable.empty())
            m_sampleTable = ReadText(inst.Root() + "/" + kSegments);
        std::string table = m_sampleTable;
        Replace(table, "|ПОСТ-1|10|0|30|CE", "|Пост 2|5|0|30|" + mode);
        Replace(table, "|Пост 2|" + StationAddressOfTest(2), "|ПОСТ-1|" + StationAddressOfTest(1));
        Replace(table, "|Север: зона 1|Тесморин-М QX21|Вход|Вход 1|0001A001",
                "|Север: зона 1|Тесморин-М QX21 NET|Вход|Вход 1|0|ПОСТ-1");
        Replace(table, "|Север: зона 2|Тесморин-М QX21|CHANEL_TYPE_IN|Вход 2|0001A001",
                "|Север: зона 2|Тесморин-М QX21 NET|Вход|Вход 2|0|ПОСТ-1");
        Replace(table, "|Пост 2: зона 1|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост 2",
                "|Пост 2: зона 1|Тесморин-М QX21|Вход|Вход 2|0001A002");
        inst.Write(kSegments, table);
    }
    // Station A on a copy of its own, listening on the second address; B's address is the host its
    // table names for "Пост 2", the only peer it knows.
    void WriteStationA(const Installation& a)
    {
        a.WriteSettings("AllowedStations=\r\n", 1);
        std::string table = ReadText(a.Root() + "/" + kSegments);
        Replace(table, "|Пост 2|" + StationAddressOfTest(2), "|Пост 2|" + StationAddressOfTest(0));
        a.Write(kSegments, table);
    }
    void StartB()
    {
        app = std::make_unique<TestApp>();
        app->SetRights([](int) { return true; });
        ASSERT_TRUE(app->InitInstance());
        frame = app->Frame();
    }
    void StopB()
    {
        EXPECT_TRUE(CloseWorkstation(*app));
        app->ExitInstance();
        app.reset();
        frame = nullptr;
    }
    // The operator clicks the segment on B's scheme.
    void Click(const char* name)
    {
        frame->SelectSegment(frame->GetBus().GetSegments().FindSegment(name), false);
        frame->OnSegmentClick();
    }
    // Whatever B has sent A before is handled by A once B's mirror, set back to 0 here, has A's
    // state again from a fresh subscription on the same connection.
    bool HandledByA(const char* name)
    {
        LCPTPIPSegment* seg = SegmentNamed(*frame, name);
        seg->GetDevice()->SetChanelState(LCPTPIPDevice::KindInput, static_cast<DWORD>(seg->GetIndex()), 0);
        frame->GetLinks()->GetClients().GetAt(0)->Send({"AddSegment", name});
        return PumpUntil([&] { return StateOf(*frame, name) != 0; });
    }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
    std::string m_sampleTable;
};

// Station A: the serving station, run by the test below in a process of its own.
TEST_F(TwoStations, ServingStation)
{
    const char* root = std::getenv(kServingRoot);
    if (!root)
        GTEST_SKIP() << "the serving station of the two-station test; that test runs it";
    const std::string folder = Utf8ToCp1251(root);
    AppSetModulePathOverride((folder + "/Bin/VESKSys").c_str());
    SetInstanceLockFolder(folder + "/lock");
    TestApp a;
    a.SetRights([](int) { return true; });
    ASSERT_TRUE(a.InitInstance());
    CMainFrame* frame = a.Frame();
    sim::Device& device = *SampleDevices().at(0x01);
    sim::SetPollReport(device, sim::AlarmReport("Тесморин-М QX21", 0x0001A001, -1));
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 2; }));
    auto reply = [](const std::string& text) { std::cout << kReply << text << std::endl; };
    reply("ready");

    std::string input;
    bool ended = false;
    QSocketNotifier stdinReady(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinReady, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            stdinReady.setEnabled(false);
            return;
        }
        input.append(buffer, static_cast<size_t>(n));
    });
    auto handle = [&](const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (command == "state") {
            reply(std::to_string(StateOf(*frame, rest.c_str())));
        } else if (command == "alarm") {
            sim::SetPollReport(device, sim::AlarmReport("Тесморин-М QX21", 0x0001A001, std::stoi(rest)));
            reply("ok");
        } else if (command == "mode") {
            frame->SetNetMode(static_cast<DWORD>(std::stoul(rest)));
            reply("ok");
        } else if (command == "master") {
            reply(frame->GetNetSettings().master.m_strName);
        } else if (command == "quit") {
            ended = true;
        } else {
            reply("?");
        }
    };
    // The parent going away ends this station too (its standard input closes).
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (size_t eol; !ended && (eol = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, eol);
                input.erase(0, eol + 1);
                handle(line);
            }
            return ended;
        },
        300000));
    EXPECT_TRUE(CloseWorkstation(a));
    a.ExitInstance();
}

}  // namespace

TEST_F(TwoStations, BMirrorsAndSwitchesTheSegmentsOfA)
{
    Installation a;  // station A's copy; the fixture's is B's, whose program folder is taken again
    AppSetModulePathOverride((inst.Root() + "/Bin/VESKSys").c_str());
    SetInstanceLockFolder(inst.Root() + "/lock");
    WriteStationA(a);
    ServingStation served;
    ASSERT_TRUE(served.Start(a.Root(), "TwoStations.ServingStation"));
    EXPECT_EQ(served.State(kZone1), 2u);

    // B in mode "ME" mirrors A's zones with their current states.
    WriteStationB("ME");
    StartB();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 2 && StateOf(*frame, kZone2) == 2; }));

    // The alarm on A's simulated device shows on B, in its alarm strip too.
    CVESKSysDoc* doc = DocumentWithPanels(frame);
    ASSERT_NE(doc, nullptr);
    ClearStripAlarms(doc);
    ASSERT_EQ(served.Command("alarm 1"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone2) == 3; }, 30000));
    EXPECT_EQ(StateOf(*frame, kZone1), 2u);
    bool alarmed = false;
    for (const PCAlarmMsgData& rec : StripAlarms(doc))
        alarmed = alarmed || (rec.m_strSource == kZone2 && rec.m_nState == 3);
    EXPECT_TRUE(alarmed);
    ASSERT_EQ(served.Command("alarm -1"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone2) == 2; }));

    // Without "C" the operator of B cannot switch A's zone.
    Click(kZone1);
    ASSERT_TRUE(HandledByA(kZone1));
    EXPECT_EQ(served.State(kZone1), 2u);
    EXPECT_EQ(StateOf(*frame, kZone1), 2u);

    // B restarts with "CE": A serves it again at once.
    StopB();
    WriteStationB("CE");
    StartB();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 2 && StateOf(*frame, kZone2) == 2; }));
    EXPECT_FALSE(frame->IsRemoteSegmentOffline(kZone1));

    // With "C" here and "E" there, a click disarms A's zone and the next arms it again.
    Click(kZone1);
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 1; }));
    EXPECT_EQ(served.State(kZone1), 1u);
    Click(kZone1);
    ASSERT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 2; }));
    EXPECT_EQ(served.State(kZone1), 2u);

    // A without "E" ignores the request.
    ASSERT_EQ(served.Command("mode 1"), "ok");
    Click(kZone1);
    ASSERT_TRUE(HandledByA(kZone1));
    EXPECT_EQ(StateOf(*frame, kZone1), 2u);
    EXPECT_EQ(served.State(kZone1), 2u);

    // B claims control: A records it from the flood.
    frame->GetHandover()->SendSetMaster(frame->GetNetSettings().own);
    EXPECT_TRUE(PumpUntil([&] { return served.Command("master") == "Пост 2"; }));

    // A peer from an address that A does not know is refused.
    QTcpSocket stranger;
    stranger.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(stranger.bind(QHostAddress(QString::fromStdString(StationAddressOfTest(2))), 0));
    const std::string strangerSource = StationAddressOfTest(2) + ":" + std::to_string(stranger.localPort());
    stranger.connectToHost(QHostAddress(QString::fromStdString(StationAddressOfTest(1))), StationPortOfTest());
    ASSERT_TRUE(PumpUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));

    // A goes: B's mirrors fall to the undefined state.
    EXPECT_EQ(served.Quit(), 0);
    EXPECT_TRUE(PumpUntil([&] { return StateOf(*frame, kZone1) == 0 && StateOf(*frame, kZone2) == 0; }));
    EXPECT_TRUE(frame->IsRemoteSegmentOffline(kZone1));
    StopB();

    // A's archive: two connections of B, the close of the first, one remote switch each way, the
    // refused request and the stranger not archived as switches, the stranger refused.
    const std::vector<ArchRow> rows = ReadArchive(a.Root());
    const std::string fromB = StationAddressOfTest(0) + ":";
    auto count = [&](const std::string& message, const std::string& sourceStart) {
        return std::count_if(rows.begin(), rows.end(), [&](const ArchRow& r) {
            return r.second == message && r.first.rfind(sourceStart, 0) == 0;
        });
    };
    EXPECT_EQ(count("Вх. подключение установлено", fromB), 2);
    EXPECT_EQ(count("Вх. закр. (Клиент откл.:0)", fromB), 1);
    EXPECT_EQ(count("Удалённое управление: Север: зона 1 - выкл.", fromB), 1);
    EXPECT_EQ(count("Удалённое управление: Север: зона 1 - вкл.", fromB), 1);
    EXPECT_EQ(count("Вх. подключение отклонено: адрес не разрешён", strangerSource), 1);
}
