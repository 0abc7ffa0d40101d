// The station links inside the running workstation: built from the sample's segment table, started
// with the window on the station's own address, their timers dispatched by the frame (the keep-alive
// of an accepted peer), an address not allowed refused, everything closed with the frame, and a port
// that cannot be listened on archived while the station runs on; the mirrors of another station's
// segments, a mirrored output's manual mark set by a report and cleared when the station goes.
#include <sqlite3.h>

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/workstation/network/PacketBytes.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "platform/SocketError.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/network/SCStationLinks.h"

using namespace apptest;

namespace {

using StationLinksTest = WorkstationTest;

// The tests' own port, never the program's 7998 (a workstation may run on this machine).
const WORD kStationPort = StationPortOfTest();

// A peer station's socket from a loopback address of its own.
std::unique_ptr<QTcpSocket> Peer(const std::string& from, const std::string& to)
{
    auto s = std::make_unique<QTcpSocket>();
    s->setProxy(QNetworkProxy::NoProxy);
    s->bind(QHostAddress(QString::fromStdString(from)), 0);
    s->connectToHost(QHostAddress(QString::fromStdString(to)), kStationPort);
    return s;
}

bool HasRecord(const std::vector<std::string>& records, const std::string& record)
{
    return std::find(records.begin(), records.end(), record) != records.end();
}

}  // namespace

TEST_F(StationLinksTest, LinksServeTheFrameFromStartToClose)
{
    const std::string own = StationAddressOfTest();
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    SCStationLinks* links = frame->GetLinks();
    ASSERT_NE(links, nullptr);

    // The station's identity from the segment table's header.
    EXPECT_EQ(frame->GetNetSettings().own.m_strName, "ПОСТ-1");
    EXPECT_EQ(frame->GetNetSettings().own.m_nPriority, 10);
    EXPECT_EQ(frame->GetNetSettings().modeFlags, SCNET_MODE_OPERATE_REMOTE | SCNET_MODE_EXECUTE_REMOTE);
    EXPECT_FALSE(frame->GetNetSettings().master.HasName());

    // One outgoing link for the sample's remote host, its timer running as the first link's.
    ASSERT_EQ(links->GetClients().GetCount(), 1u);
    SCClient* client = links->GetClients().GetAt(0);
    EXPECT_EQ(client->m_strHost, StationAddressOfTest(2));  // the sample's post2.local, as the kit writes it
    ASSERT_EQ(client->m_Segments.GetCount(), 1u);
    EXPECT_STREQ(client->m_Segments.GetStr(0), "Пост 2: зона 1");
    EXPECT_EQ(client->m_Timer.m_nId, wstimer::kFirstOutgoingLink);
    EXPECT_TRUE(client->m_Timer.IsRunning());
    // Ids 2 and 3 are the links' own: the frame sets no timer of its own on them.
    EXPECT_EQ(frame->GetTimer(2).m_pOwner, nullptr);
    EXPECT_EQ(frame->GetTimer(3).m_pOwner, nullptr);

    // The listener is on the station's address; the sample allows 127.0.0.2 to connect.
    EXPECT_EQ(links->GetListener().GetPort(), kStationPort);
    auto allowed = Peer("127.0.0.2", own);
    ASSERT_TRUE(PumpUntil([&] { return links->GetServerClients().GetCount() == 1; }));
    const std::string allowedSource = "127.0.0.2:" + std::to_string(allowed->localPort());
    // The keep-alive comes through the frame's timer dispatch after 3 s of silence.
    QByteArray got;
    ASSERT_TRUE(PumpUntil(
        [&] {
            got += allowed->readAll();
            return got.contains("ConnectAcknowlege");
        }));
    EXPECT_TRUE(got.contains(QByteArray("ConnectAcknowlege\0" "1\0", 20)));

    // Another address is refused.
    auto refused = Peer("127.0.0.3", own);
    ASSERT_TRUE(PumpUntil([&] { return refused->localPort() != 0; }));
    const std::string refusedSource = "127.0.0.3:" + std::to_string(refused->localPort());
    ASSERT_TRUE(PumpUntil([&] { return refused->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(links->GetServerClients().GetCount(), 1u);

    // The close ends the accepted connection without an event and takes the links with the window.
    EXPECT_TRUE(CloseWorkstation(app));
    EXPECT_TRUE(PumpUntil([&] { return allowed->state() == QAbstractSocket::UnconnectedState; }));
    app.ExitInstance();

    const std::vector<std::string> records = ArchiveRecords(inst.Root());
    EXPECT_TRUE(HasRecord(records, allowedSource + "|Вх. подключение установлено"));
    EXPECT_TRUE(HasRecord(records, refusedSource + "|Вх. подключение отклонено: адрес не разрешён"));
    for (const std::string& r : records)
        EXPECT_EQ(r.find("Вх. закр."), std::string::npos) << r;
}

TEST_F(StationLinksTest, AStationPortInUseIsArchivedAndTheStationRunsOn)
{
    const std::string own = StationAddressOfTest();
    QTcpServer taken;
    taken.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(taken.listen(QHostAddress(QString::fromStdString(own)), kStationPort));

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Frame()->GetLinks()->GetListener().GetPort(), 0);
    EXPECT_TRUE(app.Frame()->GetLinks()->GetClients().GetAt(0)->m_Timer.IsRunning());
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();

    EXPECT_TRUE(HasRecord(ArchiveRecords(inst.Root()),
                          own + ":" + std::to_string(kStationPort) + "|Вх. подключения не принимаются (" +
                              std::to_string(WSAEADDRINUSE) + ")"));
}

namespace {

using packetbytes::Packet;

// The sample's other station moved to `peerAddress`, with one more segment row of it.
bool MoveOtherStation(const Installation& inst, const std::string& peerAddress, const std::string& row)
{
    const std::string rel = "Object/Data/Segments/Segments.table";
    std::ifstream in(inst.Root() + "/" + rel, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(StationAddressOfTest(2));
    if (at == std::string::npos)
        return false;
    text.replace(at, StationAddressOfTest(2).size(), peerAddress);
    if (!CountMoreSegments(text, 1))
        return false;
    inst.Write(rel, text + row);
    return true;
}

LCPTPIPSegment* SegmentNamed(CMainFrame& frame, const char* name)
{
    LCPTPIPSegments& segments = frame.GetBus().GetSegments();
    const int i = segments.FindSegment(name);
    return i < 0 ? nullptr : segments.GetSegment(static_cast<DWORD>(i));
}

}  // namespace

TEST_F(StationLinksTest, TheFrameMirrorsRemoteSegmentsAndReportsItsOwn)
{
    // The sample's other station is a peer of this test on an address of its own.
    const std::string peerAddress = StationAddressOfTest(1);
    // The other station's device too, whose states are the device list's.
    ASSERT_TRUE(MoveOtherStation(inst, peerAddress,
                                 "|Пост 2: устройство|Тесморин-М QX21 NET|Устройство|Устройство|0|Пост 2\r\n"));
    QTcpServer peer;
    peer.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(peer.listen(QHostAddress(QString::fromStdString(peerAddress)), kStationPort));

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    LCPTPIPSegment* mirror = SegmentNamed(*frame, "Пост 2: зона 1");
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(mirror->GetChanel(), nullptr);

    // The frame connects one second after start and subscribes; the peer answers with a state.
    ASSERT_TRUE(PumpUntil([&] { return peer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> served(peer.nextPendingConnection());
    QByteArray got;
    ASSERT_TRUE(PumpUntil([&] {
        got += served->readAll();
        return got.contains("AddSegment");
    }));
    const std::string hs = Packet({"HSQuestion", "ПОСТ-1", "10", "", "", "AddSegment", "Пост 2: зона 1", "AddSegment",
                                   "Пост 2: устройство"});
    EXPECT_EQ(got.toStdString(), hs);
    const std::string report = Packet({"HSAnswer", "Пост 2", "5", "SegmentStateChange", "Пост 2: зона 1", "Alarm", "In", "3"});
    served->write(report.data(), static_cast<qint64>(report.size()));
    ASSERT_TRUE(PumpUntil([&] { return mirror->GetChanel()->GetStateIndex() == 3; }));

    // Reports a mirror cannot show are ignored: a device state beyond the device's state list, an
    // input state above 8, any report of a segment of this station; the report after them counts.
    LCPTPIPSegment* device = SegmentNamed(*frame, "Пост 2: устройство");
    LCPTPIPSegment* local = SegmentNamed(*frame, "Север: зона 1");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(local, nullptr);
    // The local zone's state as its device's polls give it: the first answer finds the device
    // lost and leaves the input undefined, the next sets it.
    ASSERT_TRUE(PumpUntil([&] {
        return LCPTPIPDevice::IsAnswering(local->GetDevice()->GetChanel(LCPTPIPDevice::KindDevice, 0)->GetStateIndex()) &&
               local->GetChanel()->GetStateIndex() != 0;
    }));
    const DWORD localState = local->GetChanel()->GetStateIndex();
    const std::string six = Packet({"SegmentStateChange", "Пост 2: устройство", "Alarm", "Dev", "6"});
    served->write(six.data(), static_cast<qint64>(six.size()));
    ASSERT_TRUE(PumpUntil([&] { return device->GetChanel()->GetStateIndex() == 6; }));
    const std::string odd = Packet({"SegmentStateChange", "Пост 2: устройство", "Alarm", "Dev", "7",
                                    "SegmentStateChange", "Пост 2: зона 1", "Alarm", "In", "9",
                                    "SegmentStateChange", "Север: зона 1", "Alarm", "In", std::to_string(localState + 1),
                                    "SegmentStateChange", "Пост 2: зона 1", "Alarm", "In", "4"});
    served->write(odd.data(), static_cast<qint64>(odd.size()));
    ASSERT_TRUE(PumpUntil([&] { return mirror->GetChanel()->GetStateIndex() == 4; }));
    EXPECT_EQ(device->GetChanel()->GetStateIndex(), 6u);
    EXPECT_EQ(local->GetChanel()->GetStateIndex(), localState);

    // A subscriber of a local segment gets its state and every change.
    const std::string own = StationAddressOfTest();
    auto subscriber = Peer("127.0.0.2", own);
    ASSERT_TRUE(PumpUntil([&] { return subscriber->state() == QAbstractSocket::ConnectedState; }));
    const std::string add = Packet({"HSQuestion", "Пост 3", "7", "", "", "AddSegment", "Север: зона 1"});
    subscriber->write(add.data(), static_cast<qint64>(add.size()));
    QByteArray reports;
    ASSERT_TRUE(PumpUntil([&] {
        reports += subscriber->readAll();
        return reports.contains("SegmentStateChange");
    }));
    local->GetDevice()->SetChanelState(LCPTPIPDevice::KindDevice, 0, 1);  // answering: its inputs count
    local->GetDevice()->SetChanelState(LCPTPIPDevice::KindInput, static_cast<DWORD>(local->GetIndex()), 3);
    const std::string alarm = Packet({"SegmentStateChange", "Север: зона 1", "Alarm", "In", "3"});
    ASSERT_TRUE(PumpUntil([&] {
        reports += subscriber->readAll();
        return reports.toStdString().find(alarm) != std::string::npos;
    }));

    // The serving station goes: the mirror falls to the undefined state.
    served->abort();
    ASSERT_TRUE(PumpUntil([&] { return mirror->GetChanel()->GetStateIndex() == 0; }));
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(StationLinksTest, AMirroredOutputIsSwitchedByHandWhenReportedAndNotWhenItsStationGoes)
{
    // The other station's output on a mirror device with a serial number; its type has no device
    // channel, so the output follows the reports.
    const std::string peerAddress = StationAddressOfTest(1);
    ASSERT_TRUE(MoveOtherStation(inst, peerAddress,
                                 "|Пост 2: выход|Тесморин-М QX42 NET|Выход|Выход 1|00004202|Пост 2\r\n"));
    std::ifstream types(inst.Root() + "/Data/Devices/Devices.ini", std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(types)), std::istreambuf_iterator<char>());
    types.close();
    inst.Write("Data/Devices/Devices.ini", list + "QX42NET.ini\r\n");
    inst.Write("Data/Devices/QX42NET.ini", "Тесморин-М QX42 NET\r\n0\r\n0\r\n1\r\nOut1.ini\r\n");
    QTcpServer peer;
    peer.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(peer.listen(QHostAddress(QString::fromStdString(peerAddress)), kStationPort));

    // The marks as the change's subscribers see them: "state manual time-out".
    std::vector<std::string> seen;
    bustest::SubWnd probe;
    LCHWNDMessage record(probe.GetSafeHwnd(), bustest::kNoticeMessage, 0);

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    LCPTPIPSegment* mirror = SegmentNamed(*app.Frame(), "Пост 2: выход");
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(mirror->GetDevice(), nullptr);
    EXPECT_EQ(mirror->GetDevice()->GetSerial(), 0x4202u);
    LCPTPIPDeviceChanel* out = mirror->GetChanel();
    ASSERT_NE(out, nullptr);
    probe.hook = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(std::to_string(out->GetStateIndex()) + " " + std::to_string(out->m_btManual) + " " +
                       std::to_string(out->m_btTimeout));
        return 0;
    };
    out->Subscribe(&record);

    ASSERT_TRUE(PumpUntil([&] { return peer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> served(peer.nextPendingConnection());
    const std::string hs = Packet({"HSQuestion", "ПОСТ-1", "10", "", "", "AddSegment", "Пост 2: зона 1", "AddSegment",
                                   "Пост 2: выход"});
    QByteArray got;
    ASSERT_TRUE(PumpUntil([&] {
        got += served->readAll();
        return got.size() >= static_cast<qsizetype>(hs.size());
    }));
    EXPECT_EQ(got.toStdString(), hs);

    // A report: the time-out mark is cleared and the manual one set before the state.
    out->m_btTimeout = 1;
    const std::string report = Packet({"HSAnswer", "Пост 2", "5", "SegmentStateChange", "Пост 2: выход", "Alarm", "Out", "2"});
    served->write(report.data(), static_cast<qint64>(report.size()));
    ASSERT_TRUE(PumpUntil([&] { return out->GetStateIndex() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"2 1 0"}));
    EXPECT_EQ(out->m_btManual, 1);

    // The station goes: the output falls to the undefined state with its manual mark cleared first.
    served->abort();
    ASSERT_TRUE(PumpUntil([&] { return out->GetStateIndex() == 0; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"2 1 0", "0 0 0"}));
    EXPECT_EQ(out->m_btManual, 0);
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();

    const std::vector<std::string> records = ArchiveRecords(inst.Root());
    EXPECT_TRUE(HasRecord(records, "Пост 2: выход|включен (вручную)"));
    EXPECT_TRUE(HasRecord(records, "Пост 2: выход|неопределено"));
}

TEST_F(StationLinksTest, TheOperatorsSwitchDropsAnotherStationsRequestHeldForTheSegment)
{
    // The floodlight, an output of the converter's own device (not polled, so nothing else sets it),
    // switched by hand as its output settings allow.
    const char* light = "Прожектор";
    const std::string own = StationAddressOfTest();
    TestApp app;
    app.SetRights([](int) { return true; });
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    LCPTPIPSegment* out = SegmentNamed(*frame, light);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->GetChanel(), nullptr);

    // A subscriber switches it on, then asks for it off and on again within the second: the first
    // is carried out at once, the last held.
    auto peer = Peer("127.0.0.2", own);
    const std::string hello = Packet({"HSQuestion", "Пост 3", "7", "", "", "AddSegment", light});
    peer->write(hello.data(), static_cast<qint64>(hello.size()));
    ASSERT_TRUE(PumpUntil([&] { return frame->IsSegmentSubscribed(light, nullptr); }));
    const std::string requests =
        Packet({"SegmentStateSet", light, "On", "SegmentStateSet", light, "Off", "SegmentStateSet", light, "On"});
    peer->write(requests.data(), static_cast<qint64>(requests.size()));
    SCRemoteSwitch& paced = frame->GetLinks()->GetRemoteSwitch();
    ASSERT_TRUE(PumpUntil([&] { return paced.GetHeldCount() == 1; }));
    EXPECT_EQ(out->GetChanel()->GetStateIndex(), 2u);

    // The operator switches it off here: the older request held is not carried out after that.
    frame->SelectSegment(frame->GetBus().GetSegments().FindSegment(light), false);
    frame->OnSegmentClick();
    EXPECT_EQ(out->GetChanel()->GetStateIndex(), 1u);
    EXPECT_EQ(paced.GetHeldCount(), 0u);
    // A request after the operator's switch is newer: it is carried out when its second is over.
    const std::string later = Packet({"SegmentStateSet", light, "On"});
    peer->write(later.data(), static_cast<qint64>(later.size()));
    ASSERT_TRUE(PumpUntil([&] { return paced.GetHeldCount() == 1; }));
    EXPECT_EQ(out->GetChanel()->GetStateIndex(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return paced.GetHeldCount() == 0; }));
    EXPECT_EQ(out->GetChanel()->GetStateIndex(), 2u);
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();

    // The rows name the switches carried out.
    const std::vector<std::string> records = ArchiveRecords(inst.Root());
    auto count = [&](const std::string& text) {
        return std::count_if(records.begin(), records.end(),
                             [&](const std::string& r) { return r.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("(Пост 3)|Удалённое управление: Прожектор - вкл."), 2);
    EXPECT_EQ(count("(Пост 3)|Удалённое управление: Прожектор - выкл."), 0);
}
