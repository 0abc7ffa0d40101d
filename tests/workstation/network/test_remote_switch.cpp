// Switching from other stations shared out per peer address: a station at a human pace is served
// at once and archived whatever others do; addresses beyond it wait for a credit they share, and
// what they cost the archive stays bounded; the operator's own switch cancels what a segment still
// owes; the row budgets survive their own flushes. Most cases run without sockets, on the manual
// clock, so that hours of flood take seconds.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "LinkWindow.h"
#include "workstation/network/SCPeerAdmission.h"
#include "workstation/network/SCStationMessages.h"

namespace {

// An accepted connection of the test's own: attached, its handshake done, no socket.
class Peer : public SCSrvClient {
public:
    Peer(const std::string& address, WORD port, const std::string& name)
    {
        m_strPeerAddress = address;
        m_nPeerPort = port;
        m_Peer.Set(name.c_str(), "3");
        m_bHandshake = true;
    }
};

// Station a's links and message handling over outputs of its own (all off), its peers the test's
// connections whose packets go to the message handling directly; the links' clock is the timers'.
class Desk : public LinkWindow, public SCStationHost, public SCSegmentSide {
public:
    Desk(const std::vector<std::string>& outputs, const std::string& allowed)
    {
        SCStationLinkSettings s;
        s.stationAddress = "127.0.0.1";
        s.listenPort = 0;
        s.allowedStations = {allowed};
        facts.now = 1000000;
        facts.unacknowledged = [](const SCSrvClient&) { return int64_t{-1}; };
        links = std::make_unique<SCStationLinks>(*this, s, &facts);
        net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        messages = std::make_unique<SCStationMessages>(*links, net, *this, nullptr);
        for (const std::string& o : outputs)
            on[o] = false;
    }
    ~Desk() override
    {
        messages.reset();
        links.reset();
    }

    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        events.push_back(source + "|" + message);
    }
    LCPTPIPSegments* GetSegments() override { return &segments; }
    SCNetSettings& GetNetSettings() override { return net; }
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override
    {
        const auto it = on.find(name);
        if (it == on.end())
            return false;
        info = {2, it->second ? 2 : 1, false};
        return true;
    }
    bool SetMirrorState(const std::string&, DWORD, bool) override { return false; }
    // A switch that changes the output writes its state row, as the frame's does.
    void SwitchOwnSegment(const std::string& name, bool state) override
    {
        switched.push_back(name + (state ? " On" : " Off"));
        if (on[name] != state)
            ++stateRows[name];
        on[name] = state;
    }

    // The operator switches the output here: its own row, then the state's.
    void OperatorSwitch(const std::string& name, bool state)
    {
        messages->OnOwnSwitch(name);
        events.push_back("operator|" + name + (state ? " On" : " Off"));
        on[name] = state;
    }
    SCSrvClient& Connect(const std::string& address, const std::string& name, const std::vector<std::string>& subscribed)
    {
        auto* p = new Peer(address, static_cast<WORD>(40000 + links->GetServerClients().GetCount()), name);
        links->GetServerClients().AddElem(p);
        p->m_pOwner = links.get();
        links->OnServerClientConnected(*p);
        for (const std::string& seg : subscribed)
            p->AddSegment(seg);
        return *p;
    }
    void Send(SCSrvClient& p, const std::vector<std::string>& words)
    {
        LCASTR s(SCCmdTrans::kBlockStep);
        for (const std::string& w : words)
            s.InsStr(s.GetCount(), w.c_str(), 1);
        messages->OnServerPacket(p, s);
    }
    // n requests for the segment, On and Off by turns from the given one.
    static std::vector<std::string> Requests(const std::string& seg, int n, bool firstOn)
    {
        std::vector<std::string> r;
        for (int i = 0; i < n; ++i)
            r.insert(r.end(), {"SegmentStateSet", seg, (i % 2 == 0) == firstOn ? "On" : "Off"});
        return r;
    }
    void Advance(uint64_t ms)
    {
        for (uint64_t done = 0; done < ms; done += 1000) {
            const uint64_t step = std::min<uint64_t>(1000, ms - done);
            *facts.now += step;
            AdvanceTimerClock(step);
        }
    }
    size_t Count(const std::string& text) const
    {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.find(text) != std::string::npos; }));
    }
    // The endings of the switch rows of the segment after the event at from: "вкл." or "выкл.".
    std::vector<std::string> Rows(const std::string& segment, size_t from = 0) const
    {
        std::vector<std::string> r;
        const std::string row = "|Удалённое управление: " + segment + " - ";
        for (size_t i = from; i < events.size(); ++i)
            if (const size_t at = events[i].find(row); at != std::string::npos)
                r.push_back(events[i].substr(at + row.size()));
        return r;
    }

    LCPTPIPSegments segments;
    SCNetSettings net;
    TestFacts facts;
    std::unique_ptr<SCStationMessages> messages;
    std::map<std::string, bool> on;
    std::map<std::string, size_t> stateRows;
    std::vector<std::string> events, switched;
};

std::string Allowed(int flooders)
{
    std::string allowed = "127.0.0.50";
    for (int k = 0; k < flooders; ++k)
        allowed += ",127.0.0." + std::to_string(2 + k);
    return allowed;
}

using RemoteSwitch = StationLinks;

}  // namespace

TEST_F(RemoteSwitch, AStationAtAHumanPaceIsServedAtOnceAndArchivedEveryTime)
{
    struct Case {
        const char* name;
        uint64_t periodMs;
        int outputs;  // switched together
        int times;
    };
    const Case cases[] = {
        {"one output every 4 s for 92 s", 4000, 1, 23},
        {"one output every 5 s", 5000, 1, 20},
        {"one output every 10 s", 10000, 1, 15},
        {"one output every second for 25 s", 1000, 1, 25},
        {"a group of 20 outputs at once, a minute apart", 60000, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> outputs;
        for (int i = 0; i < c.outputs; ++i)
            outputs.push_back("Ворота: выход " + std::to_string(i + 1));
        Desk a(outputs, "127.0.0.50");
        SCSrvClient& peer = a.Connect("127.0.0.50", "Пост 2", outputs);
        for (int t = 0; t < c.times; ++t) {
            const bool state = t % 2 == 0;
            std::vector<std::string> p;
            for (const std::string& o : outputs)
                p.insert(p.end(), {"SegmentStateSet", o, state ? "On" : "Off"});
            const size_t switched = a.switched.size(), rows = a.Count("(Пост 2)|Удалённое управление: ");
            a.Send(peer, p);
            // Carried out before any tick of the pacing, each with its row.
            ASSERT_EQ(a.switched.size(), switched + outputs.size()) << "request " << t;
            EXPECT_EQ(a.switched.back(), outputs.back() + (state ? " On" : " Off"));
            EXPECT_EQ(a.Count("(Пост 2)|Удалённое управление: "), rows + outputs.size()) << "request " << t;
            a.Advance(c.periodMs);
        }
        EXPECT_EQ(a.Count("не выполнено"), 0u);
        EXPECT_EQ(a.Count("не архивированы"), 0u);
        EXPECT_EQ(a.links->GetRemoteSwitch().GetHeldCount(), 0u);
    }
}

TEST_F(RemoteSwitch, AQuietStationBesideFortyFloodingOnesIsArchivedWholeForTwelveHours)
{
    const std::string siren = "Ворота: сирена", lock = "Ворота: замок", light = "Ворота: свет";
    const int kFlooders = 40;
    Desk a({siren, lock, light}, Allowed(kFlooders));
    std::vector<SCSrvClient*> flooders;
    for (int k = 0; k < kFlooders; ++k)
        flooders.push_back(&a.Connect("127.0.0." + std::to_string(2 + k), "Пост " + std::to_string(10 + k), {siren, lock}));
    SCSrvClient& quiet = a.Connect("127.0.0.50", "Пост 2", {light});
    const std::string quietSource = "(Пост 2)|";

    // Every minute each flooder sends 60 requests for its two outputs, twice the pace's refill; the
    // quiet station switches its light every 30 s, each switch carried out at once.
    const uint64_t kHours = 12;
    size_t late = 0, unarchived = 0, quietSwitches = 0;
    for (uint64_t second = 0; second < kHours * 3600; second += 30) {
        if (second % 60 == 0)
            for (int k = 0; k < kFlooders; ++k) {
                std::vector<std::string> p = Desk::Requests(siren, 30, k % 2 == 0);
                const std::vector<std::string> more = Desk::Requests(lock, 30, k % 2 != 0);
                p.insert(p.end(), more.begin(), more.end());
                a.Send(*flooders[static_cast<size_t>(k)], p);
            }
        const bool state = (second / 30) % 2 == 0;
        const size_t rows = a.Count(quietSource);
        a.Send(quiet, {"SegmentStateSet", light, state ? "On" : "Off"});
        ++quietSwitches;
        late += a.switched.empty() || a.switched.back() != light + (state ? " On" : " Off");
        unarchived += a.Count(quietSource) != rows + 1;
        a.Advance(30000);
    }
    a.Advance(10 * 60000);

    EXPECT_EQ(quietSwitches, kHours * 120);
    EXPECT_EQ(late, 0u);
    EXPECT_EQ(unarchived, 0u);
    EXPECT_EQ(a.stateRows[light], quietSwitches);
    // What the flood cost: its link rows within the buckets of all peers, and the state rows of its
    // switches within the credit that the addresses beyond the pace share.
    const size_t floodRows = a.events.size() - a.Count(quietSource) + a.stateRows[siren] + a.stateRows[lock];
    const uint64_t seconds = kHours * 3600 + 600;
    const uint64_t linkBound = SCPeerRows::kCommon + SCPeerRows::kQuiet + SCPeerRows::kClosing +
                               seconds / SCPeerRows::kCommonRefillS + seconds / SCPeerRows::kQuietRefillS +
                               seconds / SCPeerRows::kClosingRefillS;
    const uint64_t pacedSwitches =
        SCRemoteSwitch::kPacedBurst + seconds * 1000 / (uint64_t{SCRemoteSwitch::kPacedRefillTicks} * SCRemoteSwitch::kTickMs);
    // Besides, each flooder's first requests were within the pace: its first switch of each output.
    const uint64_t firstSwitches = 2u * kFlooders;
    EXPECT_LE(floodRows, linkBound + pacedSwitches + 2 * firstSwitches)
        << floodRows << " rows, " << a.stateRows[siren] + a.stateRows[lock] << " state rows";
    // About what the hours cost: less than 100 rows an hour.
    EXPECT_LT(floodRows, kHours * 100) << floodRows;
    RecordProperty("flood_rows_12h", static_cast<int>(floodRows));
}

TEST_F(RemoteSwitch, TheOperatorsSwitchCancelsTheRowASegmentOwes)
{
    // A flood that has spent the rows of all peers: the last switch of the floodlight that the
    // flooder asked for is carried out but its row left out, so the segment owes a row naming the
    // state it was left in. The operator's own switch, before or after the switching rests, cancels
    // it; without one, it comes.
    const std::string light = "Прожектор", siren = "Ворота: сирена";
    struct Case {
        const char* name;
        int operatorAtMs;  // after the flooder's last switch; -1 none
    };
    const Case cases[] = {{"no switch here", -1}, {"the operator switches before it rests", 300},
                          {"the operator switches after it rests", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int kFlooders = 40;
        Desk a({light, siren}, Allowed(kFlooders));
        std::vector<SCSrvClient*> flooders;
        for (int k = 0; k < kFlooders; ++k)
            flooders.push_back(&a.Connect("127.0.0." + std::to_string(2 + k), "Пост " + std::to_string(10 + k), {siren, light}));
        SCSrvClient& p = *flooders[0];
        // Minutes of flood, a packet from each a minute and one for the light every 7 s, until,
        // a quarter of an hour on, when even the rows that close a flood wait, a switch of the light
        // is carried out without its row.
        bool owes = false;
        size_t seen = 0, lightRows = 0;
        for (int tick = 0; tick < 240 * 600 && !owes; ++tick) {
            if (tick % 600 == 0) {
                for (SCSrvClient* f : flooders)
                    a.Send(*f, Desk::Requests(siren, 40, tick % 1200 == 0));
                // Hosts not allowed knock too, and their refusals take what rows are left.
                for (int k = 0; k < 30; ++k)
                    a.links->Admit("10.0." + std::to_string(tick / 600 % 250) + "." + std::to_string(1 + k), 5000);
            }
            if (tick % 70 == 0)
                a.Send(p, Desk::Requests(light, 40, tick % 140 == 0));
            const size_t switched = a.switched.size();
            a.Advance(100);
            const size_t rows = lightRows;
            for (; seen < a.events.size(); ++seen)
                lightRows += a.events[seen].find("|Удалённое управление: " + light + " - ") != std::string::npos;
            const bool lightSwitched =
                std::any_of(a.switched.begin() + static_cast<std::ptrdiff_t>(switched), a.switched.end(),
                            [&](const std::string& e) { return e.rfind(light + " ", 0) == 0; });
            // Its last row, if any, names the other state.
            owes = tick >= 15 * 600 && lightSwitched && lightRows == rows &&
                   (a.Rows(light).empty() || a.Rows(light).back() != (a.on[light] ? "вкл." : "выкл."));
        }
        ASSERT_TRUE(owes);
        const bool left = a.on[light];
        size_t from = a.events.size();
        if (c.operatorAtMs >= 0) {
            a.Advance(static_cast<uint64_t>(c.operatorAtMs));
            from = a.events.size();
            a.OperatorSwitch(light, !left);
        }
        a.Advance(10 * 60000);
        const std::vector<std::string> after = a.Rows(light, from);
        if (c.operatorAtMs < 0) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0], left ? "вкл." : "выкл.");
        } else {
            EXPECT_TRUE(after.empty()) << after.front();
            EXPECT_EQ(a.on[light], !left);
        }
    }
}

TEST_F(RemoteSwitch, AddressesBeyondThePaceShareOneCreditAndTheOthersWaitForNothing)
{
    // The pacing alone, on a window of the test's own.
    struct Side : SCRemoteSwitchSide {
        bool MayCarryOut(const SCSwitchRequest&) override { return true; }
        void CarryOut(const SCSwitchRequest& r) override { done.push_back(r.address + " " + r.name); }
        std::vector<std::string> done;
    } side;
    struct Window : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
        {
            if (message == WM_TIMER && paced)
                paced->OnTimer(wParam);
            return 0;
        }
        SCRemoteSwitch* paced = nullptr;
    } window;
    window.CreateHandle();
    SCRemoteSwitch paced(wstimer::kSwitchPacing);
    window.paced = &paced;
    paced.SetSide(&side);
    auto request = [&](const std::string& address, const std::string& segment) {
        paced.Request(&window, {segment, true, false, nullptr, address});
    };

    // A group of 20 and then 10 more of one address, each segment once: all at once.
    for (UINT i = 0; i < SCRemoteSwitch::kAddressBurst; ++i)
        request("10.0.0.1", "Участок " + std::to_string(100 + i));
    EXPECT_EQ(side.done.size(), SCRemoteSwitch::kAddressBurst);
    EXPECT_FALSE(paced.IsPaced("10.0.0.1"));

    // One more segment each: beyond the pace. Those of the address wait for the shared credit, the
    // one held longest first; another address's are carried out at once meanwhile.
    const UINT more = SCRemoteSwitch::kPacedBurst + 2;
    for (UINT i = 0; i < more; ++i)
        request("10.0.0.1", "Участок " + std::to_string(200 + i));
    EXPECT_TRUE(paced.IsPaced("10.0.0.1"));
    EXPECT_EQ(side.done.size(), SCRemoteSwitch::kAddressBurst);
    AdvanceTimerClock(SCRemoteSwitch::kTickMs);
    ASSERT_EQ(side.done.size(), SCRemoteSwitch::kAddressBurst + SCRemoteSwitch::kPacedBurst);
    EXPECT_EQ(side.done.back(), "10.0.0.1 Участок " + std::to_string(200 + SCRemoteSwitch::kPacedBurst - 1));
    request("10.0.0.2", "Участок 300");
    EXPECT_EQ(side.done.back(), "10.0.0.2 Участок 300");
    const size_t carried = side.done.size();
    const uint64_t refillMs = uint64_t{SCRemoteSwitch::kPacedRefillTicks} * SCRemoteSwitch::kTickMs;
    AdvanceTimerClock(refillMs - SCRemoteSwitch::kTickMs);
    EXPECT_EQ(side.done.size(), carried);
    AdvanceTimerClock(SCRemoteSwitch::kTickMs);
    ASSERT_EQ(side.done.size(), carried + 1);
    EXPECT_EQ(side.done.back(), "10.0.0.1 Участок " + std::to_string(200 + SCRemoteSwitch::kPacedBurst));
    EXPECT_EQ(paced.GetHeldCount(), 1u);

    // Its debt paid and its credit whole again (long before the shared credit came back), the
    // address is at the pace again: its new requests are carried out at once; the one held from
    // before still waits for the shared credit.
    EXPECT_FALSE(paced.IsPaced("10.0.0.1"));
    request("10.0.0.1", "Участок 400");
    EXPECT_EQ(side.done.back(), "10.0.0.1 Участок 400");
    EXPECT_EQ(paced.GetHeldCount(), 1u);
    paced.Stop();
    window.DestroyWindow();
}

TEST_F(RemoteSwitch, RowsLeftWaitingAreWrittenOnceWhenABudgetsMinuteEndsInsideTheirFlush)
{
    // Without a window no minute runs: taking a row ends the last one at once, and that end
    // flushes the rows waiting while the flush that took it still walks them.
    struct Host : SCStationHost {
        CWnd* GetLinkWindow() override { return nullptr; }
        void PostStationEvent(const std::string& source, const std::string& message) override
        {
            events.push_back(source + "|" + message);
        }
        LCPTPIPSegments* GetSegments() override { return nullptr; }
        SCNetSettings& GetNetSettings() override { return net; }
        SCNetSettings net;
        std::vector<std::string> events;
    } host;
    TestFacts facts;
    facts.now = 1000000;
    SCPeerAdmission admission(host, facts, [] { return std::string("*:7998"); });
    const std::vector<std::string> segments = {"Ворота: сирена", "Ворота: замок", "Ворота: табло", "Ворота: свет"};
    for (const std::string& seg : segments)
        admission.ArchiveRested(seg, "127.0.0.1:4000 (Пост 9)", "Удалённое управление: " + seg + " - вкл.");
    ASSERT_EQ(host.events.size(), segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(host.events[i], "127.0.0.1:4000 (Пост 9)|Удалённое управление: " + segments[i] + " - вкл.");
}

TEST_F(RemoteSwitch, ASubscriptionIsFoundByNameWithLettersOfEitherCase)
{
    // The list keeps each name once (byte-wise) in the order it came; the subscription is found
    // with letters of either case, Cyrillic included, until the last name of that spelling goes.
    Desk a({"Ворота: свет"}, "127.0.0.50");
    SCSrvClient& p = a.Connect("127.0.0.50", "Пост 2", {"Ворота: свет", "ВОРОТА: СВЕТ", "Ворота: свет"});
    EXPECT_EQ(p.m_Segments.GetCount(), 2u);
    EXPECT_STREQ(p.m_Segments.GetStr(1), "ВОРОТА: СВЕТ");
    EXPECT_TRUE(p.HasSegment("Ворота: свет"));
    EXPECT_FALSE(p.HasSegment("ворота: свет"));
    EXPECT_TRUE(a.messages->IsSegmentSubscribed("ворота: СВЕТ", &p));
    EXPECT_TRUE(a.messages->IsSegmentSubscribed("ворота: свет", nullptr));
    EXPECT_TRUE(p.RemoveSegment("Ворота: свет"));
    EXPECT_TRUE(a.messages->IsSegmentSubscribed("ворота: свет", &p));
    EXPECT_TRUE(p.RemoveSegment("ВОРОТА: СВЕТ"));
    EXPECT_FALSE(a.messages->IsSegmentSubscribed("ворота: свет", &p));
    EXPECT_EQ(p.m_Segments.GetCount(), 0u);
    // A connection that is not attached serves nobody.
    p.AddSegment("Ворота: свет");
    p.m_pOwner = nullptr;
    EXPECT_FALSE(a.messages->IsSegmentSubscribed("Ворота: свет", &p));
    EXPECT_FALSE(a.messages->IsSegmentSubscribed("Ворота: свет", nullptr));
    p.m_pOwner = a.links.get();
}
