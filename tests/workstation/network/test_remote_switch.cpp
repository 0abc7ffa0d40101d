// Switching from other stations shared out per peer address: a station at a human pace, over
// seconds and over hours, is served at once and archived whatever others do; an address that keeps
// switching beyond it waits for a credit such addresses share, and what any number of addresses
// cost the archive stays bounded, hour after hour; a request held for a station at the pace stays
// its own; a held request is carried out within 10 s by the clock or not at all, and a relayed one
// is never held; a quiet station is served at once beside a crowd that spends the credit of those
// at the pace, and addresses asking alike share it; the operator's own switch cancels what a
// segment still owes; the row budgets survive
// their own flushes. Most cases run without sockets, on the manual clock, so that a day of
// switching takes seconds.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "LinkWindow.h"
#include "PacingWindow.h"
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
        switchedAt.push_back(clockMs);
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
            clockMs += step;  // the end of the step: what happens within it is stamped so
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
    std::vector<uint64_t> switchedAt;  // the test clock's ms, by switch
    uint64_t clockMs = 0;
};

std::string Flooder(int k)
{
    return "127.0.1." + std::to_string(1 + k);
}

// The stations at the pace from 127.0.0.50 on, and the flooders.
std::string Allowed(int flooders, int quiet = 1)
{
    std::string allowed;
    for (int k = 0; k < quiet; ++k)
        allowed += (k ? ",127.0.0." : "127.0.0.") + std::to_string(50 + k);
    for (int k = 0; k < flooders; ++k)
        allowed += "," + Flooder(k);
    return allowed;
}

// The number that follows the text in the row, 0 when it is not there.
size_t NumberAfter(const std::string& row, const std::string& text)
{
    const size_t at = row.find(text);
    return at == std::string::npos ? 0 : std::stoul(row.substr(at + text.size()));
}

using Pacing = PacingWindow;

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
        {"one output every 4 s for 2 minutes", 4000, 1, 31},
        {"one output every 5 s for 2 minutes", 5000, 1, 25},
        {"one output every 10 s", 10000, 1, 15},
        {"one output every second for 25 s", 1000, 1, 25},
        {"30 outputs at once, two minutes apart", 120000, 30, 3},
        {"a group of 20 outputs at once each minute for 5 minutes", 60000, 20, 6},
    };
    // The flooders, from 2 s before, send a packet of 20 requests for 7 other outputs every 2 s.
    const std::vector<std::string> flooded = {"Север: зона 1", "Север: зона 2", "Ворота: калитка", "Ворота: сирена",
                                              "Юг: зона 1",    "Восток: зона 1", "Склад: периметр"};
    for (const int kFlooders : {0, 60})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kFlooders ? ", beside 60 flooders" : ", alone"));
            std::vector<std::string> outputs;
            for (int i = 0; i < c.outputs; ++i)
                outputs.push_back("Ворота: выход " + std::to_string(i + 1));
            std::vector<std::string> all = outputs;
            all.insert(all.end(), flooded.begin(), flooded.end());
            Desk a(all, Allowed(kFlooders));
            std::vector<SCSrvClient*> flooders;
            for (int k = 0; k < kFlooders; ++k)
                flooders.push_back(&a.Connect(Flooder(k), "Пост " + std::to_string(10 + k), flooded));
            SCSrvClient& peer = a.Connect("127.0.0.50", "Пост 2", outputs);
            for (uint64_t ms = 0, t = 0; t < static_cast<uint64_t>(c.times); ms += 1000) {
                if (ms % 2000 == 0)
                    for (size_t k = 0; k < flooders.size(); ++k) {
                        std::vector<std::string> p;
                        for (size_t i = 0; i < 20; ++i)
                            p.insert(p.end(), {"SegmentStateSet", flooded[(i + k) % flooded.size()], (i + ms / 2000) % 2 ? "Off" : "On"});
                        a.Send(*flooders[k], p);
                    }
                if (ms >= 2000 && (ms - 2000) % c.periodMs == 0) {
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
                    ++t;
                }
                a.Advance(1000);
            }
            EXPECT_FALSE(a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.50"));
            if (kFlooders == 0) {
                EXPECT_EQ(a.Count("не выполнено"), 0u);
                EXPECT_EQ(a.Count("не архивированы"), 0u);
                EXPECT_EQ(a.links->GetRemoteSwitch().GetHeldCount(), 0u);
            }
        }
}

TEST_F(RemoteSwitch, StationsSwitchingEveryTwoMinutesBesideFortyFloodingOnesAreArchivedWholeForTwelveHours)
{
    const std::string siren = "Ворота: сирена", lock = "Ворота: замок";
    const int kFlooders = 40, kQuiet = 8;
    std::vector<std::string> outputs = {siren, lock}, lights;
    for (int q = 0; q < kQuiet; ++q)
        lights.push_back("Ворота: свет " + std::to_string(q + 1));
    outputs.insert(outputs.end(), lights.begin(), lights.end());
    Desk a(outputs, Allowed(kFlooders, kQuiet));
    std::vector<SCSrvClient*> flooders, quiet;
    for (int k = 0; k < kFlooders; ++k)
        flooders.push_back(&a.Connect(Flooder(k), "Пост " + std::to_string(100 + k), {siren, lock}));
    for (int q = 0; q < kQuiet; ++q)
        quiet.push_back(&a.Connect("127.0.0." + std::to_string(50 + q), "Тихий пост " + std::to_string(q + 1), {lights[q]}));
    auto quietRows = [&] { return a.Count("(Тихий пост "); };

    // Every minute each flooder sends 60 requests for its two outputs, twice the short-term pace;
    // each quiet station switches its light every 2 minutes, two of them every 30 s, each switch
    // carried out at once.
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
        for (int q = 0; q < kQuiet; ++q) {
            if ((second / 30) % 4 != static_cast<uint64_t>(q % 4))
                continue;
            const bool state = (second / 120) % 2 == 0;
            const size_t from = a.events.size();
            a.Send(*quiet[static_cast<size_t>(q)], {"SegmentStateSet", lights[q], state ? "On" : "Off"});
            ++quietSwitches;
            late += a.switched.empty() || a.switched.back() != lights[q] + (state ? " On" : " Off");
            unarchived += a.events.size() != from + 1 ||
                          a.events.back().find("(Тихий пост " + std::to_string(q + 1) + ")|Удалённое управление: " + lights[q]) ==
                              std::string::npos;
        }
        a.Advance(30000);
    }
    a.Advance(10 * 60000);

    EXPECT_EQ(quietSwitches, kHours * 30 * kQuiet);
    EXPECT_EQ(late, 0u);
    EXPECT_EQ(unarchived, 0u);
    size_t lightRows = 0;
    for (const std::string& l : lights)
        lightRows += a.stateRows[l];
    EXPECT_EQ(lightRows, quietSwitches);
    // What the flood cost: its link rows within the buckets of all peers, and the state rows of its
    // switches within the credit that the addresses beyond the pace share.
    const size_t floodRows = a.events.size() - quietRows() + a.stateRows[siren] + a.stateRows[lock];
    const uint64_t seconds = kHours * 3600 + 600;
    const uint64_t linkBound = SCPeerRows::kCommon + SCPeerRows::kQuiet + SCPeerRows::kClosing +
                               seconds / SCPeerRows::kCommonRefillS + seconds / SCPeerRows::kQuietRefillS +
                               seconds / SCPeerRows::kClosingRefillS;
    const uint64_t beyondSwitches =
        SCRemoteSwitch::kBeyondBurst + seconds * 1000 / uint64_t{SCRemoteSwitch::kBeyondRefillMs};
    // Besides, each flooder's first requests were within the pace: its first switch of each output.
    const uint64_t firstSwitches = 2u * kFlooders;
    EXPECT_LE(floodRows, linkBound + beyondSwitches + 2 * firstSwitches)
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
            flooders.push_back(&a.Connect(Flooder(k), "Пост " + std::to_string(10 + k), {siren, light}));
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

TEST_F(RemoteSwitch, AddressesBeyondThePaceShareOneCreditAndWaitForItTenSecondsAtMost)
{
    Pacing p;
    // A group of 20 and then 10 more of one address, each segment once: all at once.
    for (int i = 0; i < SCRemoteSwitch::kAddressBurst; ++i)
        p.Request("10.0.0.1", "Участок " + std::to_string(100 + i));
    EXPECT_EQ(p.done.size(), SCRemoteSwitch::kAddressBurst);
    EXPECT_FALSE(p.pacing.IsBeyondPace("10.0.0.1"));

    // One more segment each: beyond the pace. Those of the address wait for the shared credit, the
    // one held longest first; another address's are carried out at once meanwhile.
    const UINT more = SCRemoteSwitch::kBeyondBurst + 2;
    for (UINT i = 0; i < more; ++i)
        p.Request("10.0.0.1", "Участок " + std::to_string(200 + i));
    EXPECT_TRUE(p.pacing.IsBeyondPace("10.0.0.1"));
    EXPECT_EQ(p.done.size(), SCRemoteSwitch::kAddressBurst);
    AdvanceTimerClock(SCRemoteSwitch::kTickMs);
    ASSERT_EQ(p.done.size(), SCRemoteSwitch::kAddressBurst + SCRemoteSwitch::kBeyondBurst);
    EXPECT_EQ(p.done.back(), "10.0.0.1 Участок " + std::to_string(200 + SCRemoteSwitch::kBeyondBurst - 1) + " On");
    p.Request("10.0.0.2", "Участок 300");
    EXPECT_EQ(p.done.back(), "10.0.0.2 Участок 300 On");
    const size_t carried = p.done.size();

    // The two left wait 10 s at most, then go, counted; the credit's next token, minutes later,
    // finds nothing of them.
    const uint64_t expiryMs = SCRemoteSwitch::kExpiryMs;
    AdvanceTimerClock(expiryMs - 2 * SCRemoteSwitch::kTickMs);
    EXPECT_EQ(p.pacing.GetHeldCount(), 2u);
    EXPECT_EQ(p.notCarriedOut, 0u);
    AdvanceTimerClock(SCRemoteSwitch::kTickMs);
    EXPECT_EQ(p.pacing.GetHeldCount(), 0u);
    EXPECT_EQ(p.notCarriedOut, 2u);
    const uint64_t refillMs = uint64_t{SCRemoteSwitch::kBeyondRefillMs};
    AdvanceTimerClock(refillMs);
    EXPECT_EQ(p.done.size(), carried);

    // Its debt paid and its credit whole again (long before the shared credit came back), the
    // address is at the pace again: its new requests are carried out at once.
    EXPECT_FALSE(p.pacing.IsBeyondPace("10.0.0.1"));
    p.Request("10.0.0.1", "Участок 400");
    EXPECT_EQ(p.done.back(), "10.0.0.1 Участок 400 On");
    EXPECT_EQ(p.pacing.GetHeldCount(), 0u);
}

namespace {

// Addresses 10.0.1.1 on each switch a group of segments at once, their requests in turns, as many
// as the credit all addresses at the pace share has, each within the pace of its address.
void SpendAtPace(Pacing& p, int group)
{
    const int addresses = static_cast<int>(SCRemoteSwitch::kAtPaceBurst) / group;
    for (int i = 0; i < group; ++i)
        for (int k = 0; k < addresses; ++k)
            p.Request("10.0.1." + std::to_string(k + 1), "Участок " + std::to_string(k) + "-" + std::to_string(i));
}

}  // namespace

TEST_F(RemoteSwitch, ARequestHeldForTheCreditOfThoseAtThePaceIsCarriedOutWithinTenSecondsOrNotAtAll)
{
    // Addresses each switch 20 segments at once, as many as the credit of those at the pace has.
    // What is above its reserve goes at once; the last ones wait for it (each asked as much as the
    // others that asked meanwhile), and when its next token has not come 10 s on, they go.
    Pacing p;
    SpendAtPace(p, 20);
    const size_t atOnce = SCRemoteSwitch::kAtPaceBurst - SCRemoteSwitch::kAtPaceReserve;
    ASSERT_EQ(p.done.size(), atOnce);
    EXPECT_EQ(p.pacing.GetHeldCount(), SCRemoteSwitch::kAtPaceReserve);
    EXPECT_FALSE(p.pacing.IsBeyondPace("10.0.1." + std::to_string(SCRemoteSwitch::kAtPaceBurst / 20)));
    // An address that asked nothing yet is quiet beside them: served from the reserve at once.
    p.Request("10.0.2.1", "Котельная: зона 1");
    ASSERT_EQ(p.done.size(), atOnce + 1);
    EXPECT_EQ(p.done.back(), "10.0.2.1 Котельная: зона 1 On");
    // Another of the crowd is not.
    p.Request("10.0.1.1", "Участок 0-0", false);
    EXPECT_EQ(p.done.size(), atOnce + 1);
    EXPECT_FALSE(p.pacing.IsBeyondPace("10.0.1.1"));

    const uint64_t expiryMs = SCRemoteSwitch::kExpiryMs;
    AdvanceTimerClock(expiryMs - SCRemoteSwitch::kTickMs);
    EXPECT_EQ(p.pacing.GetHeldCount(), SCRemoteSwitch::kAtPaceReserve + 1);
    EXPECT_EQ(p.notCarriedOut, 0u);
    AdvanceTimerClock(SCRemoteSwitch::kTickMs);
    EXPECT_EQ(p.pacing.GetHeldCount(), 0u);
    EXPECT_EQ(p.notCarriedOut, SCRemoteSwitch::kAtPaceReserve + 1);
    AdvanceTimerClock(10 * 60000);
    EXPECT_EQ(p.done.size(), atOnce + 1);
}

TEST_F(RemoteSwitch, AHeldRequestGoesTenSecondsAfterItCameByTheClockWhateverTheTimerDid)
{
    // Requests held for the credit of those at the pace, and one for its segment's second: the
    // clock decides when they go, not the number of the pacing timer's turns. A loop that stalls
    // 12 s carries none of them out after it; one whose every turn is 30 ms late carries out only
    // those younger than 10 s and drops the rest by their 10 s.
    struct Case {
        const char* name;
        uint64_t lateMs;  // each turn of the timer late by
        uint64_t stallMs;  // once, at first
    };
    const Case cases[] = {{"the loop stalls 12 s", 0, 12000}, {"each turn 30 ms late", 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pacing p;
        const uint64_t asked = TimerClockNow();
        p.Request("10.0.9.1", "Ворота: свет");
        p.Request("10.0.9.1", "Ворота: свет", false);
        SpendAtPace(p, 30);
        const size_t held = p.pacing.GetHeldCount(), atOnce = p.done.size();
        ASSERT_GT(held, 1u);
        StallTimerClock(c.stallMs);
        AdvanceTimerClock(0);
        while (p.pacing.GetHeldCount() && TimerClockNow() - asked < 20000) {
            StallTimerClock(SCRemoteSwitch::kTickMs + c.lateMs);
            AdvanceTimerClock(0);
        }
        EXPECT_EQ(p.pacing.GetHeldCount(), 0u);
        EXPECT_EQ(p.done.size() - atOnce + p.notCarriedOut, held);
        for (size_t i = atOnce; i < p.done.size(); ++i)
            EXPECT_LT(p.doneAt[i] - asked, SCRemoteSwitch::kExpiryMs) << p.done[i];
        if (c.stallMs)
            EXPECT_EQ(p.done.size(), atOnce);
        else
            EXPECT_LT(TimerClockNow() - asked, SCRemoteSwitch::kExpiryMs + SCRemoteSwitch::kTickMs + c.lateMs);
    }
}

TEST_F(RemoteSwitch, ARelayedRequestIsPassedOnAtOnceOrNotAtAll)
{
    // The station that owns a relayed segment paces it: here a relayed request is never held, so
    // that it is held once at most on its way. It is passed on at once on the credits of its
    // address, or not carried out.
    Pacing p;
    const std::string relayed = "Юг: реле";
    p.Request("10.0.9.1", relayed, true, true);
    p.Request("10.0.9.1", relayed, false, true);
    ASSERT_EQ(p.done, (std::vector<std::string>{"10.0.9.1 " + relayed + " On", "10.0.9.1 " + relayed + " Off"}));

    // The credit of those at the pace spent down to its reserve by a crowd, whose last requests
    // wait: one of the crowd is not passed on, a quiet address is, from the reserve.
    SpendAtPace(p, 20);
    const size_t held = p.pacing.GetHeldCount(), done = p.done.size();
    ASSERT_GT(held, 0u);
    p.Request("10.0.1.1", relayed, true, true);
    EXPECT_EQ(p.done.size(), done);
    EXPECT_EQ(p.notCarriedOut, 1u);
    p.Request("10.0.2.1", relayed, true, true);
    ASSERT_EQ(p.done.size(), done + 1);
    EXPECT_EQ(p.done.back(), "10.0.2.1 " + relayed + " On");
    EXPECT_EQ(p.pacing.GetHeldCount(), held);

    // Beyond the pace: passed on while the credit such addresses share lasts, then not.
    for (int i = 0; i < SCRemoteSwitch::kAddressBurst; ++i)
        p.Request("10.0.3.1", "Север: реле " + std::to_string(i), true, true);
    const size_t before = p.done.size(), refused = p.notCarriedOut;
    for (UINT i = 0; i < SCRemoteSwitch::kBeyondBurst + 3; ++i)
        p.Request("10.0.3.1", relayed, i % 2 == 0, true);
    EXPECT_TRUE(p.pacing.IsBeyondPace("10.0.3.1"));
    EXPECT_EQ(p.done.size() - before, SCRemoteSwitch::kBeyondBurst);
    EXPECT_EQ(p.notCarriedOut - refused, 3u);
    EXPECT_EQ(p.pacing.GetHeldCount(), held);
}

TEST_F(RemoteSwitch, TheRequestASegmentHoldsBelongsToTheStationThatAsked)
{
    // Segment "S" was just switched for station a1 (at the pace): what follows within its second is
    // held, and at the second's end the request held is carried out. Station b is beyond the pace.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> within;  // requests within the second, in order
        std::string carried;                               // at the second's end
    };
    const Case cases[] = {
        {"one beyond the pace after one at it", {{"a1", false}, {"b", true}, {"b", false}}, "a1 S Off"},
        {"one at the pace after one beyond it", {{"b", false}, {"a1", false}, {"b", true}}, "a1 S Off"},
        {"two at the pace: the latest", {{"a1", false}, {"a2", true}}, "a2 S On"},
        {"two at the pace after one beyond it: the latest", {{"b", true}, {"a2", false}, {"a1", true}}, "a1 S On"},
        {"only beyond the pace: the latest, on the shared credit", {{"b", true}, {"b", false}}, "b S Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pacing p;
        for (int i = 0; i <= SCRemoteSwitch::kAddressBurst; ++i)
            p.Request("b", "Участок " + std::to_string(i));
        AdvanceTimerClock(SCRemoteSwitch::kTickMs);
        ASSERT_TRUE(p.pacing.IsBeyondPace("b"));
        p.Request("a1", "S", true);
        ASSERT_EQ(p.done.back(), "a1 S On");
        const size_t done = p.done.size();
        for (const auto& [address, on] : c.within) {
            AdvanceTimerClock(SCRemoteSwitch::kTickMs);
            p.Request(address, "S", on);
        }
        AdvanceTimerClock(SCRemoteSwitch::kIntervalMs - (c.within.size() + 1) * SCRemoteSwitch::kTickMs);
        EXPECT_EQ(p.done.size(), done);
        AdvanceTimerClock(SCRemoteSwitch::kTickMs);
        ASSERT_EQ(p.done.size(), done + 1);
        EXPECT_EQ(p.done.back(), c.carried);
        EXPECT_EQ(p.notCarriedOut, c.within.size() - 1);
        EXPECT_EQ(p.pacing.GetHeldCount(), 0u);
    }
}

TEST_F(RemoteSwitch, AnAddressSwitchingEveryTwoSecondsForADayIsBeyondThePaceWithinMinutes)
{
    // A script at another station toggles a relayed segment every 2 s, on and on: its first
    // minutes are carried out at once, then it is beyond the pace and the relay is switched on the
    // shared credit alone.
    Pacing p;
    const uint64_t kHours = 24, kHourMs = 3600000;
    std::vector<size_t> atHour;  // switches carried out by the start of each hour
    uint64_t beyondAtMs = 0;
    size_t atOnce = 0;
    for (uint64_t ms = 0; ms < kHours * kHourMs; ms += 2000) {
        if (ms % kHourMs == 0)
            atHour.push_back(p.done.size());
        const size_t done = p.done.size();
        p.Request("10.0.0.7", "Юг: реле", ms % 4000 == 0, true);
        if (ms <= 120000)
            atOnce += p.done.size() == done + 1;
        if (beyondAtMs == 0 && p.pacing.IsBeyondPace("10.0.0.7"))
            beyondAtMs = ms;
        AdvanceTimerClock(2000);
    }
    atHour.push_back(p.done.size());
    EXPECT_EQ(atOnce, 61u);  // the first 2 minutes
    EXPECT_GT(beyondAtMs, 120000u);
    EXPECT_LE(beyondAtMs, 300000u);
    for (uint64_t h = 1; h < kHours; ++h)
        EXPECT_LE(atHour[h + 1] - atHour[h], 60u) << "hour " << h;
    RecordProperty("relay_switches_hour_2", static_cast<int>(atHour[2] - atHour[1]));
}

namespace {

// A day of switching: each of the addresses from 127.0.0.50 on toggles an output of its own every
// period, the addresses spread over it; the rows all peers cause, state rows included, hour by
// hour, and what the summaries count.
struct Day {
    std::vector<size_t> rowsPerHour;
    std::vector<size_t> switchesPerHour;  // the relays switched
    size_t requests = 0, carriedOut = 0, notCarriedOut = 0, held = 0, switchRows = 0, leftOut = 0;
    size_t firstAtOnce = 0, firstArchived = 0;  // of the first address in its first 2 minutes
    uint64_t beyondAtMs = 0;                    // when the first address was first beyond the pace
};

Day Switching(int addresses, uint64_t periodMs, uint64_t hours)
{
    std::vector<std::string> outputs;
    for (int k = 0; k < addresses; ++k)
        outputs.push_back("Выход " + std::to_string(k + 1));
    Desk a(outputs, Allowed(0, addresses));
    std::vector<SCSrvClient*> peers;
    for (int k = 0; k < addresses; ++k)
        peers.push_back(&a.Connect("127.0.0." + std::to_string(50 + k), "Пост " + std::to_string(2 + k), {outputs[k]}));
    auto rows = [&] {
        size_t n = a.events.size();
        for (const auto& entry : a.stateRows)
            n += entry.second;
        return n;
    };
    const std::string source = "(Пост 2)|Удалённое управление: ";
    constexpr uint64_t kStepMs = 1000, kHourMs = 3600000;
    Day d;
    size_t hourStart = 0, switchedAtHourStart = 0;
    std::vector<uint64_t> offsets;
    for (int k = 0; k < addresses; ++k)
        offsets.push_back(periodMs * static_cast<uint64_t>(k) / static_cast<uint64_t>(addresses) / kStepMs * kStepMs);
    for (uint64_t ms = 0; ms < hours * kHourMs; ms += kStepMs) {
        if (ms % kHourMs == 0 && ms > 0) {
            d.rowsPerHour.push_back(rows() - hourStart);
            hourStart = rows();
            d.switchesPerHour.push_back(a.switched.size() - switchedAtHourStart);
            switchedAtHourStart = a.switched.size();
        }
        const uint64_t at = ms % periodMs;
        for (int k = 0; k < addresses; ++k) {
            if (at != offsets[static_cast<size_t>(k)])
                continue;
            const bool on = (ms / periodMs) % 2 == 0;
            const bool first = k == 0 && ms <= 120000;
            const size_t switched = a.switched.size(), archived = first ? a.Count(source) : 0;
            a.Send(*peers[static_cast<size_t>(k)], {"SegmentStateSet", outputs[k], on ? "On" : "Off"});
            ++d.requests;
            if (first) {
                d.firstAtOnce += a.switched.size() == switched + 1;
                d.firstArchived += a.Count(source) == archived + 1;
            }
        }
        if (d.beyondAtMs == 0 && a.links->GetRemoteSwitch().IsBeyondPace("127.0.0.50"))
            d.beyondAtMs = ms;
        a.Advance(kStepMs);
    }
    d.rowsPerHour.push_back(rows() - hourStart);
    d.switchesPerHour.push_back(a.switched.size() - switchedAtHourStart);
    // What the summaries still owe is told; what is held still waits for the shared credit.
    a.Advance(2 * kHourMs);
    d.held = a.links->GetRemoteSwitch().GetHeldCount();
    d.carriedOut = a.switched.size();
    for (const std::string& e : a.events) {
        if (const size_t at = e.find("запросов не выполнено"); at != std::string::npos)
            d.notCarriedOut += NumberAfter(e.substr(at), ": ");
        d.leftOut += NumberAfter(e, "Удалённое управление: ещё ");
        d.switchRows += e.find("|Удалённое управление: Выход ") != std::string::npos;
    }
    return d;
}

}  // namespace

TEST_F(RemoteSwitch, AStationSwitchingEveryTwoSecondsForADayCostsABoundedNumberOfRowsAnHour)
{
    // One station toggles an output every 2 s for a day: its first 2 minutes are carried out at
    // once and archived; before 5 minutes are over it is beyond the pace, and its rows are bounded
    // from then, hour after hour.
    const Day d = Switching(1, 2000, 24);
    EXPECT_EQ(d.firstAtOnce, 61u);
    EXPECT_EQ(d.firstArchived, 61u);
    EXPECT_GT(d.beyondAtMs, 120000u);
    EXPECT_LE(d.beyondAtMs, 300000u);
    ASSERT_EQ(d.rowsPerHour.size(), 24u);
    EXPECT_LE(d.rowsPerHour[0], 200u);
    ASSERT_EQ(d.switchesPerHour.size(), 24u);
    for (size_t h = 1; h < d.rowsPerHour.size(); ++h) {
        EXPECT_LE(d.rowsPerHour[h], 60u) << "hour " << h;
        EXPECT_LE(d.switchesPerHour[h], 60u) << "hour " << h;
    }
    // Nothing goes without a word: what was not carried out and what was not archived are counted.
    EXPECT_EQ(d.carriedOut + d.notCarriedOut + d.held, d.requests);
    EXPECT_LE(d.carriedOut, d.switchRows + d.leftOut);
    RecordProperty("rows_hour_1", static_cast<int>(d.rowsPerHour[0]));
    RecordProperty("rows_hour_2", static_cast<int>(d.rowsPerHour[1]));
    RecordProperty("switches_hour_2", static_cast<int>(d.switchesPerHour[1]));
}

TEST_F(RemoteSwitch, SixtyStationsAtThePaceForADayCostABoundedNumberOfRowsAnHour)
{
    // Sixty stations each toggling an output of its own, every 2 s or at the largest rate the pace
    // allows over hours: after the first hour the rows of all of them stay bounded.
    struct Case {
        const char* name;
        uint64_t periodMs;
    };
    const Case cases[] = {
        {"every 2 s", 2000},
        {"at the volume's refill", uint64_t(SCRemoteSwitch::kVolume.refillMs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Day d = Switching(60, c.periodMs, 24);
        ASSERT_EQ(d.rowsPerHour.size(), 24u);
        size_t most = 0;
        for (size_t h = 1; h < d.rowsPerHour.size(); ++h) {
            EXPECT_LE(d.rowsPerHour[h], 1000u) << "hour " << h;
            most = std::max(most, d.rowsPerHour[h]);
        }
        EXPECT_EQ(d.carriedOut + d.notCarriedOut + d.held, d.requests);
        EXPECT_LE(d.carriedOut, d.switchRows + d.leftOut);
        RecordProperty(std::string("most_rows_an_hour_") + (c.periodMs == 2000 ? "2s" : "volume"), static_cast<int>(most));
    }
}

TEST_F(RemoteSwitch, AStationsSecondSwitchIsCarriedOutAtTheSecondsEndWhileAFlooderFloodsTheSegment)
{
    // A station switches "Юг: зона 1" twice, 0.3 s apart: the first at once, the second when the
    // segment's second is over, 0.7 s later, whether or not another station floods the segment.
    const std::string zone = "Юг: зона 1";
    for (const bool flood : {false, true}) {
        SCOPED_TRACE(flood ? "beside a flooder of the segment" : "alone");
        Desk a({zone}, Allowed(1));
        SCSrvClient& flooder = a.Connect(Flooder(0), "Пост 9", {zone});
        SCSrvClient& station = a.Connect("127.0.0.50", "Пост 2", {zone});
        auto step = [&](uint64_t ms) {
            for (uint64_t done = 0; done < ms; done += 100) {
                if (flood)
                    a.Send(flooder, Desk::Requests(zone, 10, done % 200 == 0));
                a.Advance(100);
            }
        };
        step(60000);  // the flood has spent what the shared credit had
        int carried = 0;
        for (int round = 0; round < 10; ++round) {
            const size_t rows = a.Count("(Пост 2)|Удалённое управление: ");
            a.Send(station, {"SegmentStateSet", zone, "On"});
            EXPECT_EQ(a.switched.back(), zone + " On");
            step(300);
            a.Send(station, {"SegmentStateSet", zone, "Off"});
            step(600);
            EXPECT_EQ(a.switched.back(), zone + " On");
            step(100);
            carried += a.switched.back() == zone + " Off" && a.Count("(Пост 2)|Удалённое управление: ") == rows + 2;
            step(5000);
        }
        EXPECT_EQ(carried, 10);
    }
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

namespace {

// A crowd of stations at the pace that spends the credit all such share, and beside it quiet
// stations that switch an output of their own now and then, each asking less than each member of
// the crowd; a light station may ask for a group of its own once.
struct Crowd {
    const char* name;
    int addresses;
    int outputs;               // of each address, switched together
    uint64_t periodMs;         // each address's, spread over it; 0: at the times below only
    std::vector<uint64_t> at;  // ms
    uint64_t quietFromMs;
    uint64_t endMs;
    int quietStations = 1;  // each from quietFromMs, 3 s after the one before
    int quietSwitches = 7;  // 30 s apart
    uint64_t changeAtMs = 0, changedPeriodMs = 0;  // the crowd's period from then on
    uint64_t lightAtMs = 0;
    int lightOutputs = 0;
};

struct CrowdRun {
    std::vector<uint64_t> quietDelays;  // ms, by switch of all quiet stations; -1 none
    size_t quietRows = 0;
    uint64_t crowdLatest = 0;  // ms from a request of the crowd to its switch, the most
    size_t requests = 0, carriedOut = 0, notCarriedOut = 0, held = 0;
};

CrowdRun RunCrowd(const Crowd& c)
{
    const uint64_t kQuietPeriodMs = 30000, kStepMs = 100;
    std::vector<std::vector<std::string>> outputs(static_cast<size_t>(c.addresses));
    std::vector<std::string> all, quietOutputs, lightOutputs;
    for (int q = 0; q < c.quietStations; ++q)
        quietOutputs.push_back("Котельная: зона " + std::to_string(q + 1));
    for (int i = 0; i < c.lightOutputs; ++i)
        lightOutputs.push_back("Склад: выход " + std::to_string(i + 1));
    all = quietOutputs;
    all.insert(all.end(), lightOutputs.begin(), lightOutputs.end());
    for (int k = 0; k < c.addresses; ++k)
        for (int i = 0; i < c.outputs; ++i) {
            outputs[static_cast<size_t>(k)].push_back("Пост " + std::to_string(k) + ": выход " + std::to_string(i + 1));
            all.push_back(outputs[static_cast<size_t>(k)].back());
        }
    Desk a(all, Allowed(0, c.addresses + c.quietStations + 1));
    std::vector<SCSrvClient*> peers, quiet;
    for (int k = 0; k < c.addresses; ++k)
        peers.push_back(
            &a.Connect("127.0.0." + std::to_string(50 + k), "Пост " + std::to_string(k), outputs[static_cast<size_t>(k)]));
    for (int q = 0; q < c.quietStations; ++q)
        quiet.push_back(&a.Connect("127.0.0." + std::to_string(50 + c.addresses + q), "Тихий пост",
                                   {quietOutputs[static_cast<size_t>(q)]}));
    SCSrvClient& light =
        a.Connect("127.0.0." + std::to_string(50 + c.addresses + c.quietStations), "Лёгкий пост", lightOutputs);

    CrowdRun r;
    std::map<std::string, uint64_t> askedAt;
    std::map<std::string, size_t> quietSwitch;  // the quiet output's switch under way
    std::vector<int> turns(static_cast<size_t>(c.addresses));
    size_t seen = 0;
    auto look = [&] {
        for (; seen < a.switched.size(); ++seen) {
            const std::string& e = a.switched[seen];
            const std::string output = e.substr(0, e.rfind(' '));
            const uint64_t delay = a.switchedAt[seen] - askedAt[output];
            if (const auto it = quietSwitch.find(output); it != quietSwitch.end())
                r.quietDelays[it->second] = delay;
            else if (std::find(lightOutputs.begin(), lightOutputs.end(), output) == lightOutputs.end())
                r.crowdLatest = std::max(r.crowdLatest, delay);
        }
    };
    auto asks = [&](int k, uint64_t ms) {
        const bool changed = c.changeAtMs && ms >= c.changeAtMs;
        const uint64_t period = changed ? c.changedPeriodMs : c.periodMs;
        if (!period)
            return std::find(c.at.begin(), c.at.end(), ms) != c.at.end();
        const uint64_t offset = period * static_cast<uint64_t>(k) / static_cast<uint64_t>(c.addresses) / 1000 * 1000;
        return (ms - (changed ? c.changeAtMs : 0)) % period == offset;
    };
    for (uint64_t ms = 0; ms < c.endMs + 30 * 60000; ms += kStepMs) {
        for (int k = 0; ms < c.endMs && k < c.addresses; ++k) {
            if (!asks(k, ms))
                continue;
            const bool on = turns[static_cast<size_t>(k)]++ % 2 == 0;
            std::vector<std::string> p;
            for (const std::string& o : outputs[static_cast<size_t>(k)]) {
                p.insert(p.end(), {"SegmentStateSet", o, on ? "On" : "Off"});
                askedAt[o] = ms;
            }
            a.Send(*peers[static_cast<size_t>(k)], p);
            r.requests += p.size() / 3;
        }
        if (c.lightOutputs && ms == c.lightAtMs) {
            std::vector<std::string> p;
            for (const std::string& o : lightOutputs)
                p.insert(p.end(), {"SegmentStateSet", o, "On"});
            a.Send(light, p);
            r.requests += lightOutputs.size();
        }
        for (int q = 0; q < c.quietStations; ++q) {
            const uint64_t from = c.quietFromMs + 3000 * static_cast<uint64_t>(q);
            if (ms < from || ms >= from + c.quietSwitches * kQuietPeriodMs || (ms - from) % kQuietPeriodMs != 0)
                continue;
            const std::string& output = quietOutputs[static_cast<size_t>(q)];
            const bool on = (ms - from) / kQuietPeriodMs % 2 == 0;
            askedAt[output] = ms;
            quietSwitch[output] = r.quietDelays.size();
            r.quietDelays.push_back(static_cast<uint64_t>(-1));
            a.Send(*quiet[static_cast<size_t>(q)], {"SegmentStateSet", output, on ? "On" : "Off"});
            ++r.requests;
            look();
        }
        a.Advance(kStepMs);
        look();
    }
    r.held = a.links->GetRemoteSwitch().GetHeldCount();
    r.carriedOut = a.switched.size();
    for (const std::string& e : a.events) {
        if (const size_t at = e.find("запросов не выполнено"); at != std::string::npos)
            r.notCarriedOut += NumberAfter(e.substr(at), ": ");
        r.quietRows += e.find("(Тихий пост)|Удалённое управление: Котельная: зона ") != std::string::npos;
    }
    return r;
}

}  // namespace

TEST_F(RemoteSwitch, AQuietStationIsServedAtOnceBesideACrowdOfStationsAtThePace)
{
    // Each crowd spends the credit all addresses at the pace share, each member asking more than a
    // quiet station (7 switches 30 s apart) over the last hour: each of its switches is carried out
    // within 1.5 s and archived, beside crowds of every rate, crowds whose rate changes, other quiet
    // stations and a light one that asked for a group once; no request of the crowd is carried out
    // 10 s or more after it came.
    const uint64_t kMin = 60000;
    const Crowd crowds[] = {
        {"60 addresses once a minute", 60, 1, kMin, {}, 16 * kMin, 20 * kMin},
        {"60 addresses once every 2 minutes", 60, 1, 2 * kMin, {}, 16 * kMin, 20 * kMin},
        {"60 addresses once every 2 minutes, the quiet station from minute 20", 60, 1, 2 * kMin, {}, 20 * kMin, 24 * kMin},
        {"60 addresses once every 2 minutes, the quiet station from minute 40", 60, 1, 2 * kMin, {}, 40 * kMin, 44 * kMin},
        {"60 addresses once a minute, then once every 10 minutes", 60, 1, kMin, {}, 16 * kMin, 20 * kMin, 1, 7, 10 * kMin,
         10 * kMin},
        {"60 addresses once every 2 minutes, then once a minute", 60, 1, 2 * kMin, {}, 16 * kMin, 20 * kMin, 1, 7, 10 * kMin,
         kMin},
        {"60 addresses once a minute, three quiet stations", 60, 1, kMin, {}, 16 * kMin, 20 * kMin, 3},
        {"60 addresses once a minute, a light station's 10 segments at minute 15", 60, 1, kMin, {}, 16 * kMin, 20 * kMin, 1, 7,
         0, 0, 15 * kMin, 10},
        {"60 addresses once a minute, a light station's 10 segments at minute 19, 13 quiet switches", 60, 1, kMin, {},
         20 * kMin, 27 * kMin, 1, 13, 0, 0, 19 * kMin, 10},
        {"20 addresses each a group of 30 at 0 and 10 minutes", 20, 30, 0, {0, 10 * kMin}, 11 * kMin, 15 * kMin},
    };
    for (const Crowd& c : crowds) {
        SCOPED_TRACE(c.name);
        const CrowdRun r = RunCrowd(c);
        ASSERT_EQ(r.quietDelays.size(), static_cast<size_t>(c.quietStations * c.quietSwitches));
        for (size_t i = 0; i < r.quietDelays.size(); ++i)
            EXPECT_LE(r.quietDelays[i], 1500u) << "switch " << i;
        EXPECT_EQ(r.quietRows, r.quietDelays.size());
        EXPECT_LT(r.crowdLatest, 10000u);
        // The crowd did find the credit short, and what was not carried out is counted.
        EXPECT_GT(r.notCarriedOut, 0u);
        EXPECT_EQ(r.carriedOut + r.notCarriedOut + r.held, r.requests);
        RecordProperty(std::string("crowd_not_carried_out: ") + c.name, static_cast<int>(r.notCarriedOut));
        RecordProperty(std::string("crowd_latest_ms: ") + c.name, static_cast<int>(r.crowdLatest));
        const uint64_t quietLatest = *std::max_element(r.quietDelays.begin(), r.quietDelays.end());
        RecordProperty(std::string("quiet_latest_ms: ") + c.name, static_cast<int>(quietLatest));
    }
}

TEST_F(RemoteSwitch, AddressesAskingAlikeShareTheCreditOfThoseAtThePace)
{
    // 64 addresses each switch a segment of their own once a minute for two hours, nine times what
    // the shared credit gives back: in the second hour every one of them has switches carried out,
    // about its share of the credit.
    Pacing p;
    const int kAddresses = 64;
    const uint64_t kHourMs = 3600000;
    std::map<std::string, int> secondHour;
    for (uint64_t ms = 0; ms < 2 * kHourMs; ms += 1000) {
        for (int k = 0; k < kAddresses; ++k)
            if (ms % 60000 == static_cast<uint64_t>(k) * 60000 / kAddresses / 1000 * 1000)
                p.Request("10.0.3." + std::to_string(k + 1), "Участок " + std::to_string(k), ms / 60000 % 2 == 0);
        const size_t done = p.done.size();
        AdvanceTimerClock(1000);
        if (ms >= kHourMs)
            for (size_t i = done; i < p.done.size(); ++i)
                ++secondHour[p.done[i].substr(0, p.done[i].find(' '))];
    }
    ASSERT_EQ(secondHour.size(), static_cast<size_t>(kAddresses));
    int least = 1000, most = 0, total = 0;
    for (const auto& [address, n] : secondHour) {
        least = std::min(least, n);
        most = std::max(most, n);
        total += n;
    }
    EXPECT_GE(least, 3) << "most " << most << ", in all " << total;
    EXPECT_LE(most, 10) << "least " << least << ", in all " << total;
    RecordProperty("least_an_hour", least);
    RecordProperty("most_an_hour", most);
}
