// What the station links carry, between two stations over the loopback: the subscription and the
// state reports of a mirrored segment, the switching requests (obeyed only with "E" and only from a
// subscriber), the reset of the mirrors when the serving station goes and the recovery when it is
// back; and the control handover: the decision by priority, the notice, the flood with its reached
// list as exact packet bytes, the refused stations' ageing.
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <map>

#include "PacketBytes.h"
#include "LinkFixture.h"
#include "LinkWindow.h"
#include "workstation/network/SCHandover.h"
#include "workstation/network/SCStationMessages.h"

namespace {

struct Seg {
    LONG kind;
    LONG state;
    bool mirror;
};

// A station: its links, messages and handover over a table of segments of its own.
class Station : public LinkWindow, public SCStationHost, public SCSegmentSide, public SCHandoverSide {
public:
    Station(const char* name, const char* priority, SCStationLinkSettings settings)
    {
        net.own.Set(name, priority);
        links = std::make_unique<SCStationLinks>(*this, std::move(settings));
        handover = std::make_unique<SCHandover>(*links, net, *this);
        messages = std::make_unique<SCStationMessages>(*links, net, *this, handover.get());
    }
    ~Station() override
    {
        messages.reset();
        handover.reset();
        links.reset();
    }

    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        events.push_back(source + "|" + message);
    }
    LCPTPIPSegments* GetSegments() override { return &segments; }
    SCNetSettings& GetNetSettings() override { return net; }
    void OnStationClientConnected(SCClient& c) override { messages->SendHandshake(c); }
    void OnStationClientLost(SCClient& c) override { messages->OnClientLost(c); }
    void OnStationClientPacket(SCClient& c, const LCASTR& s) override
    {
        packets.push_back(Words(s));
        messages->OnClientPacket(c, s);
    }
    void OnStationServerPacket(SCSrvClient& c, const LCASTR& s) override { messages->OnServerPacket(c, s); }

    bool FindSegment(const std::string& name, SCSegmentInfo& info) override
    {
        auto it = table.find(name);
        if (it == table.end())
            return false;
        info = {it->second.kind, it->second.state, it->second.mirror};
        return true;
    }
    bool SetMirrorState(const std::string& name, DWORD state, bool) override
    {
        if (state >= 12)
            return false;
        mirrorSets.push_back(name + "=" + std::to_string(state));
        table[name].state = static_cast<LONG>(state);
        return true;
    }
    void SwitchOwnSegment(const std::string& name, bool on) override { switched.push_back(name + (on ? " On" : " Off")); }
    void ShowMasterText(const std::string& text) override { masterText = text; }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void StopHandoverTimeout() override { ++timeoutStops; }

    void AddMirror(const std::string& name, LONG kind, const std::string& host)
    {
        segments.AddElem(new LCPTPIPSegment(nullptr, name, "Тесморин-М QX21 NET", "Вход", "Вход 1", 0, host));
        table[name] = {kind, 0, true};
    }
    bool Mirrored(const std::string& set) const
    {
        return std::find(mirrorSets.begin(), mirrorSets.end(), set) != mirrorSets.end();
    }

    LCPTPIPSegments segments;
    SCNetSettings net;
    std::unique_ptr<SCHandover> handover;
    std::unique_ptr<SCStationMessages> messages;
    std::map<std::string, Seg> table;
    std::vector<std::string> events, mirrorSets, switched, notices;
    std::vector<std::vector<std::string>> packets;
    std::string masterText;
    int timeoutStops = 0;
};

SCStationLinkSettings Settings(WORD connectTo, const std::string& allowed = "")
{
    SCStationLinkSettings s;
    s.stationAddress = "127.0.0.1";
    s.listenPort = 0;
    s.port = connectTo;
    if (!allowed.empty())
        s.allowedStations = {allowed};
    return s;
}

using packetbytes::Packet;

using Messages = StationLinks;

}  // namespace

TEST_F(Messages, AMirroredSegmentFollowsItsStationAndIsSwitchedOnlyAsAllowed)
{
    Station a("ПОСТ-1", "10", Settings(0, "127.0.0.1"));
    a.table["Пост 1: зона 1"] = {1, 3, false};
    a.table["Пост 1: выход"] = {2, 1, false};
    a.net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
    ASSERT_TRUE(a.links->Start());

    Station b("Пост 2", "3", Settings(a.links->GetListener().GetPort()));
    b.AddMirror("Пост 1: зона 1", 1, "127.0.0.1");
    b.AddMirror("Нет такого", 1, "127.0.0.1");
    b.table["Своя зона"] = {1, 2, false};
    b.links->Build(b.segments);
    ASSERT_TRUE(b.links->Start());
    Advance(1000);

    // The subscription is answered with the current state; an unknown name with its own answer.
    ASSERT_TRUE(WaitFor([&] { return b.Mirrored("Пост 1: зона 1=3"); }));
    ASSERT_TRUE(WaitFor([&] { return std::find(b.packets.begin(), b.packets.end(),
                                               std::vector<std::string>{"HSAnswer", "ПОСТ-1", "10"}) != b.packets.end(); }));
    bool invalid = false;
    for (const auto& p : b.packets)
        invalid |= std::find(p.begin(), p.end(), "InvalidSegmentName") != p.end();
    EXPECT_TRUE(invalid);
    SCSrvClient& served = *a.links->GetServerClients().GetAt(0);
    EXPECT_EQ(served.m_Peer.m_strName, "Пост 2");
    EXPECT_TRUE(a.messages->IsSegmentSubscribed("Пост 1: зона 1", nullptr));
    EXPECT_FALSE(a.messages->IsSegmentSubscribed("Пост 1: выход", &served));
    // Nobody knew a controlling station: the handshake changes nothing.
    EXPECT_FALSE(a.net.master.HasName());

    // Changes reach the mirror; an input state above 8 is ignored; a report of a segment the
    // connection does not serve, or of a local one, never sets anything.
    a.table["Пост 1: зона 1"].state = 9;
    a.messages->ForwardSegmentStateChange("Пост 1: зона 1");
    served.Send({"SegmentStateChange", "Своя зона", "Alarm", "In", "7"});
    a.table["Пост 1: зона 1"].state = 7;
    a.messages->ForwardSegmentStateChange("Пост 1: зона 1");
    ASSERT_TRUE(WaitFor([&] { return b.Mirrored("Пост 1: зона 1=7"); }));
    EXPECT_FALSE(b.Mirrored("Пост 1: зона 1=9"));
    EXPECT_EQ(b.table["Своя зона"].state, 2);
    EXPECT_TRUE(std::find(b.packets.begin(), b.packets.end(),
                          std::vector<std::string>{"SegmentStateChange", "Пост 1: зона 1", "Alarm", "In", "7"}) !=
                b.packets.end());

    // A subscriber's switch with "E" is obeyed and archived with the peer; one for a segment it does
    // not watch, or any without "E", is not.
    b.messages->ForwardSegmentStateSet("Пост 1: зона 1", "On");
    ASSERT_TRUE(WaitFor([&] { return !a.switched.empty(); }));
    EXPECT_EQ(a.switched, std::vector<std::string>{"Пост 1: зона 1 On"});
    ASSERT_FALSE(a.events.empty());
    EXPECT_NE(a.events.back().find("(Пост 2)|"), std::string::npos) << a.events.back();
    SCClient& client = *b.links->GetClients().GetAt(0);
    auto handled = [&] {  // the answer to a subscription shows that what went before was handled
        const size_t before = b.mirrorSets.size();
        client.Send({"AddSegment", "Пост 1: зона 1"});
        return WaitFor([&] { return b.mirrorSets.size() > before; });
    };
    client.Send({"SegmentStateSet", "Пост 1: выход", "On"});
    ASSERT_TRUE(handled());
    EXPECT_EQ(a.switched.size(), 1u);
    a.net.modeFlags = 0;
    b.messages->ForwardSegmentStateSet("Пост 1: зона 1", "Off");
    ASSERT_TRUE(handled());
    EXPECT_EQ(a.switched.size(), 1u);
    EXPECT_EQ(served.m_Segments.GetCount(), 1u);  // subscribed twice, listed once

    // The serving station goes: the mirror falls to 0; it is back: the mirror gets its state again.
    b.mirrorSets.clear();
    const WORD port = a.links->GetListener().GetPort();
    a.links->PrepareClose();
    ASSERT_TRUE(WaitFor([&] { return b.Mirrored("Пост 1: зона 1=0"); }));
    ASSERT_TRUE(a.links->GetListener().Listen("127.0.0.1", port, nullptr));
    Advance(21000);
    ASSERT_TRUE(WaitFor([&] { return b.Mirrored("Пост 1: зона 1=7"); }));
}

TEST_F(Messages, TheLowerPriorityTakesControl)
{
    struct Case {
        const char* name;
        const char* known;  // controlling station known before: "name/priority", "" none
        const char* announced;
        const char* result;  // controlling station afterwards, "" none
    };
    const Case cases[] = {
        {"nothing known, nothing announced", "", "", ""},
        {"a known station is announced again", "W/5", "", "W"},
        {"a lower number wins", "W/5", "Z/3", "Z"},
        {"an equal number: the announced one", "W/3", "Z/3", "Z"},
        {"a higher number loses", "W/2", "Z/3", "W"},
        {"named here, nothing known: this station", "", "ПОСТ-1/9", "ПОСТ-1"},
        {"named here in small letters: this station", "", "пост-1/9", "ПОСТ-1"},
        {"named here, another known: that one", "W/5", "ПОСТ-1/9", "W"},
        {"against this station in control: its own priority", "ПОСТ-1/1", "Z/3", "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s("ПОСТ-1", "4", Settings(0));
        auto identity = [](const std::string& text) {
            SCNetIdentity id;
            const size_t slash = text.find('/');
            if (slash != std::string::npos)
                id.Set(text.substr(0, slash).c_str(), text.substr(slash + 1).c_str());
            return id;
        };
        s.net.master = identity(c.known);
        s.handover->DecideMaster(identity(c.announced));
        EXPECT_EQ(s.net.master.m_strName, c.result);
        if (*c.result) {
            EXPECT_EQ(s.masterText, std::string("Управление у станции ") + c.result);
        }
    }

    // This station in control, named in other letters: the same station, nothing is announced.
    {
        Station s("ПОСТ-1", "4", Settings(0));
        s.net.master.Set("ПОСТ-1", "4");
        s.handover->DecideMaster(SCNetIdentity("пОСТ-1", "9"));
        EXPECT_EQ(s.net.master.m_strName, "ПОСТ-1");
        EXPECT_EQ(s.masterText, "");
    }

    // Control arriving here after another station had it shows the notice; the first record not.
    Station s("ПОСТ-1", "4", Settings(0));
    s.handover->ApplyMaster(s.net.own);
    EXPECT_TRUE(s.notices.empty());
    EXPECT_EQ(s.timeoutStops, 1);
    s.handover->ApplyMaster(SCNetIdentity("W", "2"));
    s.handover->ApplyMaster(s.net.own);
    EXPECT_EQ(s.notices, std::vector<std::string>{"Управление получено"});
}

TEST_F(Messages, FloodsCarryTheStationsReached)
{
    Station a("ПОСТ-1", "10", Settings(0, "127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    QTcpSocket p, q;
    for (QTcpSocket* s : {&p, &q})
        s->connectToHost(QHostAddress::LocalHost, a.links->GetListener().GetPort());
    ASSERT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 2; }));
    const std::string hsP = Packet({"HSQuestion", "П", "4", "", ""});
    const std::string hsQ = Packet({"HSQuestion", "Q", "5", "", ""});
    p.write(hsP.data(), static_cast<qint64>(hsP.size()));
    q.write(hsQ.data(), static_cast<qint64>(hsQ.size()));
    ASSERT_TRUE(WaitFor([&] {
        return a.links->GetServerClients().GetAt(0)->m_Peer.HasName() && a.links->GetServerClients().GetAt(1)->m_Peer.HasName();
    }));
    const std::string answer = Packet({"HSAnswer", "ПОСТ-1", "10"});
    std::string gotP, gotQ;
    auto readBoth = [&](size_t n) {
        return WaitFor([&] {
            gotP += p.readAll().toStdString();
            gotQ += q.readAll().toStdString();
            return gotP.size() >= n && gotQ.size() >= n;
        });
    };
    ASSERT_TRUE(readBoth(answer.size()));
    EXPECT_EQ(gotP, answer);
    gotP.clear();
    gotQ.clear();

    // This station claims control: both neighbours get it, this station and both of them reached.
    const std::string set = Packet({"SetMaster", "ПОСТ-1", "10", "3", "ПОСТ-1", "П", "Q"});
    a.handover->SendSetMaster(a.net.own);
    ASSERT_TRUE(readBoth(set.size()));
    EXPECT_EQ(gotP, set);
    EXPECT_EQ(gotQ, set);
    EXPECT_EQ(a.net.master.m_strName, "ПОСТ-1");
    gotP.clear();
    gotQ.clear();

    // A refusal flooded by P reaches Q only, with this station added; an incomplete list is dropped.
    const std::string bad = Packet({"DenyMaster", "Z", "2", "П"});
    const std::string deny = Packet({"DenyMaster", "Z", "1", "П"});
    p.write(bad.data(), static_cast<qint64>(bad.size()));
    p.write(deny.data(), static_cast<qint64>(deny.size()));
    const std::string forwarded = Packet({"DenyMaster", "Z", "3", "П", "ПОСТ-1", "Q"});
    ASSERT_TRUE(WaitFor([&] {
        gotQ += q.readAll().toStdString();
        return gotQ.size() >= forwarded.size();
    }));
    EXPECT_EQ(gotQ, forwarded);
    Settle();
    EXPECT_TRUE(p.readAll().isEmpty());

    // A SetMaster from P names the controlling station here and goes on to Q, also when P's list
    // names this station already (as a neighbour's flood does).
    struct Relay {
        std::vector<std::string> in, out;
    };
    const Relay relays[] = {
        {{"SetMaster", "Z", "1", "1", "П"}, {"SetMaster", "Z", "1", "3", "П", "ПОСТ-1", "Q"}},
        {{"SetMaster", "Y", "2", "2", "П", "ПОСТ-1"}, {"SetMaster", "Y", "2", "3", "П", "ПОСТ-1", "Q"}},
    };
    for (const Relay& r : relays) {
        SCOPED_TRACE(r.in[1]);
        const std::string in = Packet(r.in), out = Packet(r.out);
        p.write(in.data(), static_cast<qint64>(in.size()));
        gotQ.clear();
        ASSERT_TRUE(WaitFor([&] {
            gotQ += q.readAll().toStdString();
            return gotQ.size() >= out.size();
        }));
        EXPECT_EQ(gotQ, out);
        EXPECT_EQ(a.net.master.m_strName, r.in[1]);
        EXPECT_EQ(a.masterText, "Управление у станции " + r.in[1]);
    }
}

namespace {

// Two raw peers P and Q of station a, identified by their handshakes, their answers read.
struct TwoPeers {
    explicit TwoPeers(Station& a) : a(a)
    {
        for (QTcpSocket* s : {&p, &q})
            s->connectToHost(QHostAddress::LocalHost, a.links->GetListener().GetPort());
        EXPECT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 2; }));
        Write(p, Packet({"HSQuestion", "П", "4", "", ""}));
        Write(q, Packet({"HSQuestion", "Q", "5", "", ""}));
        const std::string answer = Packet({"HSAnswer", "ПОСТ-1", "10"});
        EXPECT_TRUE(WaitFor([&] { return Read() && gotP.size() >= answer.size() && gotQ.size() >= answer.size(); }));
        gotP.clear();
        gotQ.clear();
    }
    static void Write(QTcpSocket& s, const std::string& bytes) { s.write(bytes.data(), static_cast<qint64>(bytes.size())); }
    bool Read()
    {
        gotP += p.readAll().toStdString();
        gotQ += q.readAll().toStdString();
        return true;
    }
    // P's packet, then a subscription to no segment: its answer shows the packet was handled. What
    // both peers got from then on is kept.
    void SendAndWait(const std::string& strings)
    {
        gotP.clear();
        gotQ.clear();
        Write(p, strings);
        Write(p, Packet({"AddSegment", "нет"}));
        // It may share a packet with the answers before it.
        const std::string answer = std::string("InvalidSegmentName") + '\0' + "нет" + '\0';
        EXPECT_TRUE(WaitFor([&] { return Read() && gotP.find(answer) != std::string::npos; }, 20000));
        Settle();
        Read();
    }
    static size_t Count(const std::string& bytes, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = bytes.find(word + '\0'); at != std::string::npos; at = bytes.find(word + '\0', at + 1))
            ++n;
        return n;
    }
    // Q has at least that many bytes (what was sent to it before P's answer).
    bool QHas(size_t bytes)
    {
        return WaitFor([&] { return Read() && gotQ.size() >= bytes; });
    }

    Station& a;
    QTcpSocket p, q;
    std::string gotP, gotQ;
};

}  // namespace

TEST_F(Messages, LargePacketsAreWalkedOnceAndHandoverFloodsAreBounded)
{
    Station a("ПОСТ-1", "10", Settings(0, "127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    TwoPeers peers(a);

    // 65,532 empty strings in one 64 KB packet: reaching each from the first took 15 s.
    std::string empty = packetbytes::U32(65536) + packetbytes::U32(65532) + std::string(65532, '\0');
    peers.SendAndWait(empty);
    EXPECT_TRUE(a.links->GetServerClients().GetAt(0)->m_pOwner);

    // A burst of 3,000 handshakes naming Z in control: Z is recorded at once, but the flood to
    // every connection goes only kFloodsPerTick times; the rest wait as one for the next tick.
    std::vector<std::string> burst;
    for (int i = 0; i < 3000; ++i)
        burst.insert(burst.end(), {"HSQuestion", "П", "4", "Z", "1"});
    peers.SendAndWait(Packet(burst));
    EXPECT_EQ(a.net.master.m_strName, "Z");
    EXPECT_EQ(TwoPeers::Count(peers.gotP, "HSAnswer"), 3000u);
    const std::string setZ = Packet({"SetMaster", "Z", "1", "3", "ПОСТ-1", "П", "Q"});
    ASSERT_TRUE(peers.QHas(SCHandover::kFloodsPerTick * setZ.size()));
    Settle();
    peers.Read();
    EXPECT_EQ(TwoPeers::Count(peers.gotQ, "SetMaster"), SCHandover::kFloodsPerTick);
    EXPECT_EQ(peers.gotQ.substr(0, setZ.size()), setZ);
    EXPECT_EQ(a.handover->GetHeldCount(), 1u);
    peers.gotQ.clear();
    a.handover->Tick();
    ASSERT_TRUE(peers.QHas(setZ.size()));
    EXPECT_EQ(peers.gotQ, setZ);
    EXPECT_EQ(a.handover->GetHeldCount(), 0u);

    // A 64 KB packet of "SetMaster" relays, each for another station: each copied the rest of the
    // packet (minutes at this size). Every one is recorded in turn; the last one held goes on.
    a.handover->Tick();
    peers.gotQ.clear();
    std::string last;
    const std::vector<std::string> relays = packetbytes::SetMasterRelays(last);
    peers.SendAndWait(Packet(relays));
    EXPECT_EQ(a.net.master.m_strName, last);
    EXPECT_EQ(a.masterText, "Управление у станции " + last);
    const std::string relayed = Packet({"SetMaster", last, "2", "3", "П", "ПОСТ-1", "Q"});
    ASSERT_TRUE(peers.QHas(SCHandover::kFloodsPerTick * (relayed.size() - 3)));
    Settle();
    peers.Read();
    EXPECT_EQ(TwoPeers::Count(peers.gotQ, "SetMaster"), SCHandover::kFloodsPerTick);
    EXPECT_EQ(TwoPeers::Count(peers.gotP, "SetMaster"), 0u);  // P is in every list it sent
    peers.gotQ.clear();
    a.handover->Tick();
    ASSERT_TRUE(peers.QHas(relayed.size()));
    EXPECT_EQ(peers.gotQ, relayed);

    // A reached list longer than any installation is dropped; the message after it still counts.
    std::vector<std::string> longList = {"SetMaster", "X", "1", std::to_string(SCHandover::kMaxReached + 1)};
    for (unsigned i = 0; i <= SCHandover::kMaxReached; ++i)
        longList.push_back("S" + std::to_string(i));
    longList.insert(longList.end(), {"DenyMaster", "W", "0"});
    a.handover->Tick();
    peers.gotQ.clear();
    peers.SendAndWait(Packet(longList));
    EXPECT_EQ(a.net.master.m_strName, last);
    const std::string deny = Packet({"DenyMaster", "W", "3", "ПОСТ-1", "П", "Q"});
    ASSERT_TRUE(peers.QHas(deny.size()));
    EXPECT_EQ(peers.gotQ, deny);
}

TEST_F(Messages, ARefusalIsHeldForTheHoldTime)
{
    Station s("ПОСТ-1", "4", Settings(0));
    s.net.refusalHold = 3;
    s.handover->Refuse("X");
    s.handover->Refuse("Y");
    const DWORD expected[] = {2, 1, 0};
    for (DWORD left : expected) {
        s.handover->AgeRefused();
        ASSERT_EQ(s.handover->GetRefused().GetCount(), 2u);
        EXPECT_EQ(s.handover->GetRefused().GetValueAsU32("X"), left);
    }
    s.handover->AgeRefused();
    EXPECT_EQ(s.handover->GetRefused().GetCount(), 0u);

    // An entry at 0 goes in the pass that still counts down the one after it; refusing again
    // restarts the hold.
    s.handover->Refuse("X");
    s.handover->AgeRefused();
    s.handover->Refuse("Y");
    s.handover->AgeRefused();
    s.handover->AgeRefused();
    s.handover->AgeRefused();
    ASSERT_EQ(s.handover->GetRefused().GetCount(), 1u);
    EXPECT_EQ(s.handover->GetRefused().GetNameIndex("X"), LCDB_NOT_FOUND);
    EXPECT_EQ(s.handover->GetRefused().GetValueAsU32("Y"), 0u);
    s.handover->Refuse("Y");
    EXPECT_EQ(s.handover->GetRefused().GetValueAsU32("Y"), 3u);
    EXPECT_EQ(s.handover->GetRefused().GetCount(), 1u);
}

namespace {

// Station a with outputs of its own, its peers' raw sockets subscribed to some of them.
struct SwitchedStation {
    explicit SwitchedStation(const std::vector<std::string>& outputs, const std::string& allowed = "127.0.0.1,127.0.0.2")
        : a("ПОСТ-1", "10", Settings(0, allowed))
    {
        for (const std::string& o : outputs)
            a.table[o] = {2, 1, false};
        a.net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        EXPECT_TRUE(a.links->Start());
    }
    std::unique_ptr<QTcpSocket> Peer(const std::string& from, const std::string& name, const std::vector<std::string>& segments)
    {
        auto s = From(from, a.links->GetListener().GetPort());
        std::vector<std::string> hello = {"HSQuestion", name, "3", "", ""};
        for (const std::string& seg : segments)
            hello.insert(hello.end(), {"AddSegment", seg});
        Write(*s, Packet(hello));
        EXPECT_TRUE(WaitFor([&] {
            for (const std::string& seg : segments)
                if (!a.messages->IsSegmentSubscribed(seg, nullptr))
                    return false;
            return true;
        }));
        return s;
    }
    static void Write(QTcpSocket& s, const std::string& bytes) { s.write(bytes.data(), static_cast<qint64>(bytes.size())); }
    // Sends the packet and a subscription to the segment after it; true once its answer came.
    bool Send(QTcpSocket& s, const std::string& segment, const std::string& packet)
    {
        const std::string answer = Packet({"SegmentStateChange", segment, "Norm", "Out", "1"});
        auto answers = [&] {
            got[&s] += s.readAll().toStdString();
            size_t n = 0;
            for (size_t at = got[&s].find(answer); at != std::string::npos; at = got[&s].find(answer, at + 1))
                ++n;
            return n;
        };
        const size_t wanted = (expected[&s] += expected[&s] ? 1 : 2);
        Write(s, packet);
        Write(s, Packet({"AddSegment", segment}));
        return WaitFor([&] { return answers() >= wanted; });
    }
    size_t Count(const std::string& text) const
    {
        return static_cast<size_t>(std::count_if(a.events.begin(), a.events.end(),
                                                 [&](const std::string& e) { return e.find(text) != std::string::npos; }));
    }
    size_t Switched(const std::string& segment) const
    {
        return static_cast<size_t>(std::count_if(a.switched.begin(), a.switched.end(),
                                                 [&](const std::string& e) { return e.rfind(segment + " ", 0) == 0; }));
    }
    // The switch rows of the segment, their endings (" - вкл." or " - выкл.").
    std::vector<std::string> Rows(const std::string& segment) const
    {
        std::vector<std::string> r;
        const std::string row = "|Удалённое управление: " + segment + " - ";
        for (const std::string& e : a.events)
            if (const size_t at = e.find(row); at != std::string::npos)
                r.push_back(e.substr(at + row.size()));
        return r;
    }

    Station a;
    std::map<QTcpSocket*, std::string> got;
    std::map<QTcpSocket*, size_t> expected;
};

}  // namespace

TEST_F(Messages, RemoteSwitchingIsPacedPerSegmentAndAFloodingAddressWaitsAlone)
{
    const std::string light = "Ворота: свет";
    const std::vector<std::string> flooded = {"Ворота: сирена", "Ворота: замок", "Ворота: табло"};
    std::vector<std::string> outputs = flooded;
    outputs.push_back(light);
    SwitchedStation st(outputs);
    Station& a = st.a;
    auto flooder = st.Peer("127.0.0.1", "Пост 9", flooded);
    auto other = st.Peer("127.0.0.2", "Пост 2", {light});
    // 1,800 requests in one packet, for each of the three On and Off by turns, the last ones Off.
    std::vector<std::string> requests;
    for (int i = 0; i < 600; ++i)
        for (const std::string& seg : flooded)
            requests.insert(requests.end(), {"SegmentStateSet", seg, i % 2 ? "Off" : "On"});
    const std::string flood = Packet(requests);
    const std::string floodRow = "(Пост 9)|Удалённое управление: ";
    const size_t before = a.events.size();

    // The other station's first switch, then, five seconds on, the flood: the first request of each
    // quiet segment is carried out at once; the rest are beyond the address's pace, and the latest
    // of each segment waits for the credit that such addresses share, all of which it takes at the
    // next second.
    ASSERT_TRUE(st.Send(*other, light, Packet({"SegmentStateSet", light, "On"})));
    EXPECT_EQ(a.switched, std::vector<std::string>{light + " On"});
    Advance(5000);
    ASSERT_TRUE(st.Send(*flooder, flooded[0], flood));
    ASSERT_EQ(a.switched.size(), 4u);
    for (size_t i = 0; i < flooded.size(); ++i)
        EXPECT_EQ(a.switched[1 + i], flooded[i] + " On");
    EXPECT_TRUE(a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.1"));
    EXPECT_FALSE(a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.2"));
    Advance(800);
    EXPECT_EQ(a.switched.size(), 4u);
    Advance(200);
    ASSERT_EQ(a.switched.size(), 7u);
    EXPECT_EQ(a.switched.back(), flooded.back() + " Off");

    // Twenty seconds of two such packets a second: the flood's segments switched while the shared
    // credit lasts, then held; the other station's switches each at once and archived.
    for (int second = 1; second < 20; ++second) {
        ASSERT_TRUE(st.Send(*flooder, flooded[0], flood));
        ASSERT_TRUE(st.Send(*flooder, flooded[0], flood));
        if (second == 5 || second == 15) {
            const size_t n = a.switched.size();
            ASSERT_TRUE(st.Send(*other, light, Packet({"SegmentStateSet", light, second == 5 ? "Off" : "On"})));
            ASSERT_EQ(a.switched.size(), n + 1);
            EXPECT_EQ(a.switched.back(), light + (second == 5 ? " Off" : " On"));
        }
        Advance(1000);
    }
    const size_t carried = 1 + SCRemoteSwitch::kBeyondBurst / flooded.size();
    for (const std::string& seg : flooded)
        EXPECT_EQ(st.Switched(seg), carried) << seg;
    EXPECT_EQ(st.Switched(light), 3u);
    EXPECT_EQ(a.links->GetRemoteSwitch().GetHeldCount(), flooded.size());
    EXPECT_EQ(st.Count(floodRow), carried * flooded.size());
    EXPECT_EQ(st.Count("(Пост 2)|Удалённое управление: " + light), 3u);
    EXPECT_EQ(a.events.size() - before, carried * flooded.size() + 3);

    // The held ones are not carried out 10 s after they came; the minute's end tells how many
    // requests were not carried out, those among them; no switch went unarchived.
    Advance(40000);
    EXPECT_EQ(a.links->GetRemoteSwitch().GetHeldCount(), 0u);
    const size_t sent = 1800 * (1 + 2 * 19);
    EXPECT_EQ(st.Count("127.0.0.1|Удалённое управление: запросов не выполнено за минуту: " +
                       std::to_string(sent - carried * flooded.size())),
              1u);
    EXPECT_EQ(st.Count("не архивированы"), 0u);
    EXPECT_EQ(st.Count("127.0.0.2|"), 0u);

    // The shared credit that comes back finds nothing of them: a switch is never carried out late.
    // The address, quiet since, spent its volume: it is at the pace again once that is back to its
    // mark, and then switched at once.
    const uint64_t refillMs = uint64_t{SCRemoteSwitch::kBeyondRefillMs};
    Advance(flooded.size() * refillMs);
    for (const std::string& seg : flooded)
        EXPECT_EQ(st.Switched(seg), carried) << seg;
    EXPECT_TRUE(a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.1"));
    const uint64_t volumeMs = uint64_t(SCRemoteSwitch::kVolume.mark) * uint64_t(SCRemoteSwitch::kVolume.refillMs);
    Advance(volumeMs - flooded.size() * refillMs);
    EXPECT_FALSE(a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.1"));
    const size_t rows = st.Count(floodRow);
    ASSERT_TRUE(st.Send(*flooder, flooded[0], Packet({"SegmentStateSet", flooded[0], "On"})));
    EXPECT_EQ(a.switched.back(), flooded[0] + " On");
    EXPECT_EQ(st.Count(floodRow), rows + 1);
}

TEST_F(Messages, AHeldRequestIsCarriedOutOnlyWhenItStillPasses)
{
    // A subscriber's two requests: the first is carried out at once, the second held for the
    // second's end; what happens meanwhile decides whether it is carried out then.
    struct Case {
        const char* name;
        std::function<void(Station&, QTcpSocket&)> meanwhile;
        bool carriedOut;
    };
    const std::string siren = "Ворота: сирена";
    const Case cases[] = {
        {"nothing", [](Station&, QTcpSocket&) {}, true},
        {"this station's operator switches the segment",
         [&](Station& a, QTcpSocket&) { a.links->GetRemoteSwitch().DropHeld(siren); }, false},
        {"another segment switched here", [](Station& a, QTcpSocket&) { a.links->GetRemoteSwitch().DropHeld("Ворота: свет"); },
         true},
        {"mode \"E\" taken away", [](Station& a, QTcpSocket&) { a.net.modeFlags = 0; }, false},
        {"the peer unsubscribes",
         [&](Station& a, QTcpSocket& s) {
             const std::string del = Packet({"DelSegment", siren});
             s.write(del.data(), static_cast<qint64>(del.size()));
             EXPECT_TRUE(WaitFor([&] { return !a.messages->IsSegmentSubscribed(siren, nullptr); }));
         },
         false},
        {"the connection closes",
         [](Station& a, QTcpSocket& s) {
             s.abort();
             EXPECT_TRUE(WaitFor([&] { return Attached(*a.links) == 0; }));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station a("ПОСТ-1", "10", Settings(0, "127.0.0.1"));
        a.table[siren] = {2, 1, false};
        a.table["Ворота: свет"] = {2, 1, false};
        a.net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        ASSERT_TRUE(a.links->Start());
        auto s = From("127.0.0.1", a.links->GetListener().GetPort());
        const std::string hello = Packet({"HSQuestion", "Пост 9", "3", "", "", "AddSegment", siren});
        s->write(hello.data(), static_cast<qint64>(hello.size()));
        ASSERT_TRUE(WaitFor([&] { return a.messages->IsSegmentSubscribed(siren, nullptr); }));
        const std::string requests = Packet({"SegmentStateSet", siren, "On", "SegmentStateSet", siren, "Off"});
        s->write(requests.data(), static_cast<qint64>(requests.size()));
        ASSERT_TRUE(WaitFor([&] { return a.links->GetRemoteSwitch().GetHeldCount() == 1; }));
        EXPECT_EQ(a.switched, std::vector<std::string>{siren + " On"});
        c.meanwhile(a, *s);
        Advance(1000);
        EXPECT_EQ(a.links->GetRemoteSwitch().GetHeldCount(), 0u);
        EXPECT_EQ(a.switched.size(), c.carriedOut ? 2u : 1u);
        EXPECT_EQ(a.switched.back(), siren + (c.carriedOut ? " Off" : " On"));
    }
}

TEST_F(Messages, FortyFloodingStationsAddABoundedNumberOfRowsAndAQuietOneIsArchivedWhole)
{
    const std::string siren = "Ворота: сирена", light = "Ворота: свет";
    std::string allowed = "127.0.0.50";
    for (int k = 0; k < 40; ++k)
        allowed += ",127.0.0." + std::to_string(2 + k);
    SwitchedStation st({siren, light}, allowed);
    Station& a = st.a;
    std::vector<std::unique_ptr<QTcpSocket>> flooders;
    for (int k = 0; k < 40; ++k)
        flooders.push_back(st.Peer("127.0.0." + std::to_string(2 + k), "Пост " + std::to_string(10 + k), {siren}));
    auto quiet = st.Peer("127.0.0.50", "Пост 2", {light});

    // A minute of packets of 100 requests a second from each, On and Off by turns, ending either
    // way; the quiet station switches its light three times meanwhile.
    for (int second = 0; second < 60; ++second) {
        for (int k = 0; k < 40; ++k) {
            std::vector<std::string> requests;
            for (int i = 0; i < 100; ++i)
                requests.insert(requests.end(), {"SegmentStateSet", siren, (i + k + second) % 2 ? "On" : "Off"});
            ASSERT_TRUE(st.Send(*flooders[static_cast<size_t>(k)], siren, Packet(requests)));
        }
        if (second % 20 == 10) {
            ASSERT_TRUE(st.Send(*quiet, light, Packet({"SegmentStateSet", light, second == 30 ? "Off" : "On"})));
        }
        Advance(1000);
    }
    Advance(2000);
    const size_t stateRows = st.Switched(siren) + st.Switched(light);  // each switch a state row at most
    Advance(60000);

    EXPECT_LE(a.events.size() + stateRows, 100u) << a.events.size() << " rows, " << stateRows << " switches";
    EXPECT_EQ(a.events.front().substr(a.events.front().find('|')), "|Вх. подключение установлено");
    EXPECT_EQ(st.Switched(light), 3u);
    EXPECT_EQ(st.Rows(light), (std::vector<std::string>{"вкл.", "выкл.", "вкл."}));
    const std::vector<std::string> rows = st.Rows(siren);
    ASSERT_FALSE(rows.empty());
    const auto last = std::find_if(a.switched.rbegin(), a.switched.rend(),
                                   [&](const std::string& e) { return e.rfind(siren + " ", 0) == 0; });
    EXPECT_EQ(rows.back(), *last == siren + " On" ? "вкл." : "выкл.");
    EXPECT_EQ(st.Count("|Удалённое управление: запросов не выполнено за минуту: "), 1u);
}
