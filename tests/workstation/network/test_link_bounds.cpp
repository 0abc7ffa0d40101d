// What one peer may cost the accepting station: the refusal and connection rows of the archive, the
// bytes held unread, the reading per turn of the event loop, the time to the handshake, and how long
// a dead peer keeps its place.
#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "LinkFixture.h"
#include "PacketBytes.h"
#include "RawSocket.h"
#include "platform/TcpOptions.h"

namespace {

SCStationLinkSettings Listening(const std::string& allowed)
{
    SCStationLinkSettings s;
    s.allowedStations = {allowed};
    s.listenPort = 0;
    return s;
}

const std::string kQuestion = packetbytes::Packet({"HSQuestion", "Пост 2", "3", "", ""});

// Runs the event loop a turn at a time until the frame has handled `all` packets: the most it
// handled in one turn, and how many it had handled when the question was among them.
struct TurnsWatched {
    bool done = false;
    size_t most = 0;
    size_t handledAtQuestion = 0;
};
TurnsWatched WatchTurns(TestFrame& a, size_t all)
{
    TurnsWatched w;
    auto question = [&] {
        for (const auto& p : a.serverPackets)
            if (!p.empty() && p[0] == "HSQuestion")
                return true;
        return false;
    };
    w.done = WaitFor([&] {
        const size_t before = a.serverPackets.size();
        QCoreApplication::processEvents();
        w.most = std::max(w.most, a.serverPackets.size() - before);
        if (!w.handledAtQuestion && question())
            w.handledAtQuestion = a.serverPackets.size();
        return a.serverPackets.size() == all;
    });
    return w;
}

}  // namespace

TEST_F(StationLinks, RefusalsOfAllAddressesShareOneBudgetAMinute)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    const std::string refused = "Вх. подключение отклонено: адрес не разрешён";
    auto refuse = [&](const std::string& address) {
        auto s = From(address, port);
        EXPECT_TRUE(WaitFor([&] { return s->state() == QAbstractSocket::UnconnectedState; }));
    };

    // A connection reset before it was accepted has no address and writes nothing.
    const int fd = rawsocket::Connect("127.0.0.2", port);
    ASSERT_GE(fd, 0);
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    Settle();
    EXPECT_TRUE(a.events.empty());

    // Each address once, past the budget: the rest of the minute is counted, then one row says so.
    const unsigned over = 7;
    for (unsigned i = 0; i < SCPeerAdmission::kRefusalRowsPerMinute + over; ++i)
        refuse("127.0.1." + std::to_string(i));
    EXPECT_EQ(a.events.size(), SCPeerAdmission::kRefusalRowsPerMinute);
    EXPECT_EQ(CountEvents(a, refused), SCPeerAdmission::kRefusalRowsPerMinute);
    Advance(59000);
    EXPECT_EQ(a.events.size(), SCPeerAdmission::kRefusalRowsPerMinute);
    Advance(1000);
    ASSERT_EQ(a.events.size(), SCPeerAdmission::kRefusalRowsPerMinute + 1);
    EXPECT_EQ(a.events.back(), std::make_pair("*:" + std::to_string(port),
                                              "Вх. подключения отклонены: ещё " + std::to_string(over) +
                                                  " за минуту не архивированы"));

    // The next minute has its budget again; a minute without any left out ends without a row.
    refuse("127.0.2.1");
    EXPECT_EQ(CountEvents(a, refused), SCPeerAdmission::kRefusalRowsPerMinute + 1);
    Advance(60000);
    EXPECT_EQ(a.events.size(), SCPeerAdmission::kRefusalRowsPerMinute + 2);
}

TEST_F(StationLinks, APeerThatSendsFasterThanItIsReadIsClosedAtTheUnreadBound)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    const int fd = rawsocket::Connect("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));

    // The peer writes without pause from a thread of its own until the station closes it.
    std::atomic<size_t> written{0};
    std::thread flood([&] {
        const std::string p = packetbytes::Packet({std::string(65530, 'x')});
        while (written < 64u * 1024 * 1024) {
            const ssize_t n = ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    });
    const std::string closed =
        "Вх. закр. (Переполнение очереди приёма: " + std::to_string(SCSocket::kMaxUnread) + " байт)";
    const bool ok = WaitFor([&] { return a.HasEvent("", closed); });
    ::shutdown(fd, SHUT_RDWR);
    flood.join();
    ::close(fd);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Attached(*a.links), 0u);
    EXPECT_LT(written.load(), 64u * 1024 * 1024);
}

TEST_F(StationLinks, OneTurnOfTheEventLoopReadsABoundedPartOfABurst)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    auto busy = From("127.0.0.1", port);
    auto other = From("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 2; }));

    // 1 MB in packets of 1,000 bytes at once on one connection, then a question on the other.
    std::string burst;
    const size_t count = 1000;
    for (size_t i = 0; i < count; ++i)
        burst += packetbytes::Packet({"AddSegment", std::string(980, 'p')});
    const size_t packetSize = burst.size() / count;
    busy->write(burst.data(), static_cast<qint64>(burst.size()));
    ASSERT_TRUE(WaitFor([&] { return !a.serverPackets.empty(); }));
    other->write(kQuestion.data(), static_cast<qint64>(kQuestion.size()));

    const TurnsWatched w = WatchTurns(a, count + 1);
    ASSERT_TRUE(w.done);
    // A turn may finish one read and run one queued: at most two turns' worth.
    EXPECT_LE(w.most, 2 * SCSocket::kMaxReadPerTurn / packetSize + 2);
    EXPECT_LT(w.handledAtQuestion, count / 2);
    EXPECT_EQ(Attached(*a.links), 2u);
}

TEST_F(StationLinks, ConnectionsTakeTurnsAtReadingAndWhatAClosingPeerSentIsReadBeforeItsClose)
{
    const size_t kBusy = 8, kCount = 250;
    std::string allowed = "127.0.0.1";
    for (size_t k = 0; k < kBusy; ++k)
        allowed += ",127.0.0." + std::to_string(2 + k);
    TestFrame a(Listening(allowed));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (size_t k = 0; k < kBusy; ++k)
        busy.push_back(From("127.0.0." + std::to_string(2 + k), port));
    auto other = From("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == kBusy + 1; }));

    // 250 KB on each of eight connections, the first three closing at once after theirs; then a
    // question on another. A turn reads a bounded amount from all of them together, the question
    // is not kept waiting behind the bursts, and nothing sent is lost.
    std::string burst;
    for (size_t i = 0; i < kCount; ++i)
        burst += packetbytes::Packet({"AddSegment", std::string(980, 'p')});
    const size_t packetSize = burst.size() / kCount;
    for (size_t k = 0; k < kBusy; ++k) {
        busy[k]->write(burst.data(), static_cast<qint64>(burst.size()));
        if (k < 3)
            busy[k]->disconnectFromHost();
    }
    ASSERT_TRUE(WaitFor([&] { return !a.serverPackets.empty(); }));
    other->write(kQuestion.data(), static_cast<qint64>(kQuestion.size()));
    const size_t all = kBusy * kCount + 1;
    const TurnsWatched w = WatchTurns(a, all);
    ASSERT_TRUE(w.done);
    // A turn may finish one pass and run the next: at most two passes' worth.
    EXPECT_LE(w.most, 2 * SCSocket::kMaxReadPerTurn / packetSize + 2 * (kBusy + 1));
    EXPECT_LT(w.handledAtQuestion, all / 4);
    // The closing peers' closes are told after what they sent.
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == kBusy + 1 - 3; }));
    EXPECT_EQ(CountEvents(a, "Вх. закр. (Клиент откл.:0)"), 3u);
}

TEST_F(StationLinks, AConnectionWithoutAHandshakeIsClosedAtTheDeadline)
{
    struct Case {
        const char* name;
        std::string first;   // sent at once
        std::string trickle; // then one byte of it a second
        bool stays;
    };
    const std::string periods = std::to_string(SCSrvClient::kHandshakePeriods);
    const Case cases[] = {
        {"silent", "", "", false},
        {"trickling", "", kQuestion, false},
        {"other words first", packetbytes::Packet({"AddSegment", "Пост 1: зона 1"}), "", false},
        {"question", kQuestion, "", true},
        {"question in two parts", kQuestion.substr(0, 9), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame a(Listening("127.0.0.1"));
        ASSERT_TRUE(a.links->Start());
        auto s = From("127.0.0.1", a.links->GetListener().GetPort());
        ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));
        s->write(c.first.data(), static_cast<qint64>(c.first.size()));
        for (UINT second = 1; second < SCSrvClient::kHandshakePeriods; ++second) {
            if (c.trickle.size() >= second)
                s->write(c.trickle.data() + second - 1, 1);
            if (second == 2 && c.first.size() == 9)
                s->write(kQuestion.data() + 9, static_cast<qint64>(kQuestion.size() - 9));
            Advance(1000);
        }
        EXPECT_EQ(Attached(*a.links), 1u);
        Advance(1000);
        EXPECT_EQ(Attached(*a.links), c.stays ? 1u : 0u);
        EXPECT_EQ(a.HasEvent("", "Вх. закр. (Нет рукопожатия: " + periods + " с)"), !c.stays);
        Advance(60000);
        EXPECT_EQ(Attached(*a.links), c.stays ? 1u : 0u);  // no silence rule after it
    }
}

TEST_F(StationLinks, TricklingConnectionsHoldAStationsAddressNoLongerThanTheDeadline)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    std::vector<std::unique_ptr<QTcpSocket>> tricklers;
    for (DWORD i = 0; i < SCPeerAdmission::kMaxAcceptedPerAddress; ++i)
        tricklers.push_back(From("127.0.0.1", port));
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == SCPeerAdmission::kMaxAcceptedPerAddress; }));
    auto refusedStation = From("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return refusedStation->state() == QAbstractSocket::UnconnectedState; }));

    for (UINT second = 0; second < SCSrvClient::kHandshakePeriods; ++second) {
        for (auto& t : tricklers)
            t->write("\0", 1);
        Advance(1000);
    }
    EXPECT_EQ(Attached(*a.links), 0u);
    auto station = From("127.0.0.1", port);
    station->write(kQuestion.data(), static_cast<qint64>(kQuestion.size()));
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 1 && a.serverPackets.size() == 1; }));
}

TEST_F(StationLinks, ConnectionRowsOfAllAddressesShareOneBudgetAMinute)
{
    TestFrame a(Listening("127.0.0.1,127.0.0.2,127.0.0.3"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    auto cycle = [&](const std::string& address) {
        auto s = From(address, port);
        EXPECT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));
        s->disconnectFromHost();
        EXPECT_TRUE(WaitFor([&] { return Attached(*a.links) == 0; }));
    };
    // Each address within its own count of a minute, all of them past the listener's.
    const unsigned perAddress = SCPeerAdmission::kArchivedPerMinute;
    for (unsigned i = 0; i < perAddress; ++i)
        for (const char* address : {"127.0.0.1", "127.0.0.2", "127.0.0.3"})
            cycle(address);
    const unsigned inAll = SCPeerAdmission::kArchivedPerMinuteInAll, over = 3 * perAddress - inAll;
    const std::string opened = "Вх. подключение установлено", closed = "Вх. закр. (Клиент откл.:0)";
    EXPECT_EQ(CountEvents(a, opened), inAll);
    EXPECT_EQ(CountEvents(a, closed), inAll);
    EXPECT_EQ(a.events.size(), 2u * inAll);

    // The minute's end tells how many were left out; the next minute has its budget again.
    Advance(60000);
    ASSERT_EQ(a.events.size(), 2u * inAll + 1);
    EXPECT_EQ(a.events.back(), std::make_pair("*:" + std::to_string(port), "Вх. подключения: ещё " +
                                                                            std::to_string(over) +
                                                                            " за минуту не архивированы"));
    a.facts.now = uint64_t{1} << 40;  // the addresses' own minutes are over too
    cycle("127.0.0.1");
    EXPECT_EQ(CountEvents(a, opened), inAll + 1);
}

TEST_F(StationLinks, ADeadPeerIsClosedAndAReconnectingStationReplacesItsDeadConnection)
{
    TestFrame a(Listening("127.0.0.1"));
    std::map<const SCSrvClient*, int64_t> unacknowledged;  // what the system would tell, per connection
    a.facts.unacknowledged = [&](const SCSrvClient& c) {
        auto it = unacknowledged.find(&c);
        return it == unacknowledged.end() ? int64_t{-1} : it->second;
    };
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    auto station = [&](const std::string& name) -> SCSrvClient* {
        const size_t before = a.links->GetServerClients().GetCount();
        peers.push_back(From("127.0.0.1", port));
        const std::string q = packetbytes::Packet({"HSQuestion", name, "3", "", ""});
        peers.back()->write(q.data(), static_cast<qint64>(q.size()));
        if (!WaitFor([&] {
                SCSrvClients& all = a.links->GetServerClients();
                return all.GetCount() > before && all.GetAt(all.GetCount() - 1)->m_bHandshake;
            }))
            return nullptr;
        SCSrvClients& all = a.links->GetServerClients();
        return all.GetAt(all.GetCount() - 1);
    };

    // Both kinds of connection have the system's bound on unacknowledged data.
    SCSrvClient* first = station("Пост 2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetTcpUserTimeout(first->GetDescriptor()), SCSocket::kSystemUnacknowledgedMs);
    SCStationLinkSettings out;
    out.listenPort = 0;
    out.port = port;
    TestFrame b(out);
    b.AddRemoteSegment("Пост 1: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    ASSERT_TRUE(b.links->Start());
    Advance(1000);
    SCClient& client = *b.links->GetClients().GetAt(0);
    ASSERT_TRUE(WaitFor([&] { return client.m_bConnected; }));
    EXPECT_EQ(GetTcpUserTimeout(client.GetDescriptor()), SCSocket::kSystemUnacknowledgedMs);
    client.CloseSocket();
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));

    // A second live connection of the station stays (two host texts may name this station), and so
    // do the others while their peers acknowledge within the bounds.
    SCSrvClient* second = station("Пост 2");
    ASSERT_NE(second, nullptr);
    unacknowledged[first] = SCStationLinks::kDeadPeerMs - 1;
    SCSrvClient* other = station("Пост 3");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Attached(*a.links), 3u);

    // The station's host came back with a new connection: the one its peer no longer acknowledges
    // goes at once; another station's dead one is not the new one's to replace.
    unacknowledged[first] = SCStationLinks::kDeadPeerMs;
    unacknowledged[other] = SCStationLinks::kDeadPeerMs;
    ASSERT_NE(station("пост 2"), nullptr);  // names compare without regard to letter case
    EXPECT_EQ(first->m_pOwner, nullptr);
    EXPECT_NE(second->m_pOwner, nullptr);
    EXPECT_NE(other->m_pOwner, nullptr);
    EXPECT_EQ(CountEvents(a, "Вх. закр. (Заменено новым подключением)"), 1u);

    // Sent data unacknowledged for the bound closes a connection at the next second.
    const std::string dead = "Вх. закр. (Нет подтверждения приёма: " +
                             std::to_string(SCSocket::kUnacknowledgedMs / 1000) + " с)";
    unacknowledged[other] = SCSocket::kUnacknowledgedMs - 1;
    Advance(1000);
    EXPECT_EQ(Attached(*a.links), 3u);
    unacknowledged[other] = SCSocket::kUnacknowledgedMs;
    Advance(1000);  // the closed one is gone from the list by now
    EXPECT_EQ(CountEvents(a, dead), 1u);
    EXPECT_EQ(Attached(*a.links), 2u);
    EXPECT_NE(second->m_pOwner, nullptr);
}
