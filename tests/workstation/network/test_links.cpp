// Station connections over real sockets on the loopback: connecting, the keep-alive, the silence
// close, reconnecting, the peer check, and the archive texts of every open and close.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include "LinkFixture.h"
#include "tests/common/HeldPort.h"

namespace {

// Port 0 lets the system choose a free port, so tests read the real one from
// GetListener().GetPort() after Start(). The allowed text goes in as one entry and may itself be a
// comma-separated list of hosts.
SCStationLinkSettings Listening(const std::string& allowed, const std::string& address = "")
{
    SCStationLinkSettings s;
    s.stationAddress = address;
    // An empty text adds no entry, which leaves the setting at its default instead of a list
    // holding one empty host.
    if (!allowed.empty())
        s.allowedStations = {allowed};
    s.listenPort = 0;
    return s;
}

// Here port is the one that outgoing links dial on the remote host, while the station's own
// listener still takes any free port. Several stations can therefore run in one process without
// competing for a port.
SCStationLinkSettings Connecting(WORD port, const std::string& address = "")
{
    SCStationLinkSettings s;
    s.stationAddress = address;
    s.listenPort = 0;
    s.port = port;
    return s;
}

// Packs a number as four bytes, lowest first, for both the packet length and the word count in
// front of the words. For example 65537, which is 0x00010001, becomes the bytes 1, 0, 1, 0.
std::string Header(DWORD v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A packet matches on equality of the whole word list, so an extra, missing or reordered word
// makes it a different packet.
bool Contains(const std::vector<std::vector<std::string>>& packets, const std::vector<std::string>& words)
{
    for (const auto& p : packets)
        if (p == words)
            return true;
    return false;
}

// Station b with one outgoing link to a peer of the test listening on the loopback, connected one
// second after start; the peer's end of it is served.
struct LinkToPeer {
    // The caller supplies the step that moves the clock, since the link dials one second after
    // Start(). Build() has to come before GetAt(0), because it makes the client from the segment
    // rows. ASSERT macros cannot be used in a constructor, so a failed setup does not stop here:
    // tests check served before they go on.
    explicit LinkToPeer(const std::function<void(uint64_t)>& advance)
    {
        EXPECT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        b = std::make_unique<TestFrame>(Connecting(peer.serverPort()));
        b->AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
        b->links->Build(b->segments);
        client = b->links->GetClients().GetAt(0);
        EXPECT_TRUE(b->links->Start());
        advance(1000);
        EXPECT_TRUE(WaitFor([&] { return client->m_bConnected && peer.hasPendingConnections(); }));
        // Stays null when no connection came in, which is what the tests' ASSERT_TRUE(link.served)
        // catches.
        served.reset(peer.nextPendingConnection());
    }

    // Declared before served on purpose: Qt makes an accepted socket a child of its server, and
    // members are destroyed in reverse order. The socket is thus deleted first and leaves its
    // parent; the other way round it would be deleted twice.
    QTcpServer peer;
    std::unique_ptr<TestFrame> b;
    SCClient* client = nullptr;
    std::unique_ptr<QTcpSocket> served;
};

}  // namespace

// Runs two whole stations against each other: b dials a, sends its question, and a answers. The
// answer reaching b is the last step of that exchange, so once it is seen the state on both sides
// can be checked without further waiting.
TEST_F(StationLinks, ConnectHandshakeKeepAliveAndClose)
{
    TestFrame a(Listening("127.0.0.1"));
    a.net.own.Set("ПОСТ-1", "10");
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    ASSERT_NE(port, 0);

    TestFrame b(Connecting(port));
    b.net.own.Set("Пост 2", "3");
    // Three rows name one host, and the third repeats the first. Rows are grouped by host and
    // repeated names are dropped, hence one client with two segments below.
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.AddRemoteSegment("Пост 2: зона 2", "127.0.0.1");
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    ASSERT_EQ(b.links->GetClients().GetCount(), 1u);  // one connection serves both segments
    SCClient& client = *b.links->GetClients().GetAt(0);
    EXPECT_EQ(client.m_Segments.GetCount(), 2u);
    // Timer ids of outgoing connections start at 1024 and those of accepted ones at 2048, so the
    // two kinds do not meet here.
    EXPECT_EQ(client.m_Timer.m_nId, 1024u);
    ASSERT_TRUE(b.links->Start());

    Settle();
    EXPECT_FALSE(client.HasSocket());  // the first attempt comes one second after start
    Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return Contains(b.clientPackets, {"HSAnswer", "ПОСТ-1", "10"}); }));
    EXPECT_TRUE(client.m_bConnected);
    ASSERT_EQ(a.links->GetServerClients().GetCount(), 1u);
    SCSrvClient& served = *a.links->GetServerClients().GetAt(0);
    EXPECT_EQ(served.m_Timer.m_nId, 2048u);
    EXPECT_EQ(served.m_Peer.m_strName, "Пост 2");
    // The question and the segment subscriptions travel as one packet: five words of the question,
    // then an AddSegment pair for each distinct segment.
    EXPECT_TRUE(Contains(a.serverPackets, {"HSQuestion", "Пост 2", "3", "", "", "AddSegment", "Пост 2: зона 1",
                                           "AddSegment", "Пост 2: зона 2"}));
    // An outgoing link is archived under the address and port it dialled, with the host text of
    // the segment table in brackets. The accepting side uses the peer's address and its temporary
    // port.
    const std::string bSource = "127.0.0.1:" + std::to_string(port) + " (127.0.0.1)";
    EXPECT_TRUE(b.HasEvent(bSource, "Исх. подключение установлено"));
    EXPECT_TRUE(a.HasEvent("127.0.0.1:" + std::to_string(served.GetPeerPort()), "Вх. подключение установлено"));

    // The keep-alive holds the link for a minute without any other traffic.
    Advance(3000);
    ASSERT_TRUE(WaitFor([&] { return Contains(b.clientPackets, {"ConnectAcknowlege", "1"}); }));
    Advance(60000);
    EXPECT_TRUE(client.m_bConnected);
    // The second word counts up with each acknowledgement. One in three seconds makes the
    // twentieth due 60 s after the connection, inside the 63 s that have passed, so the check does
    // not hang on the very last one.
    EXPECT_TRUE(Contains(b.clientPackets, {"ConnectAcknowlege", "20"}));
    EXPECT_EQ(b.events.size(), 1u);

    // The outgoing side goes away: the accepting side archives the close and purges the connection.
    const std::string aSource = "127.0.0.1:" + std::to_string(served.GetPeerPort());
    b.links->PrepareClose();
    ASSERT_TRUE(WaitFor([&] { return a.HasEvent(aSource, "Вх. закр. (Клиент откл.:0)"); }));
    EXPECT_EQ(b.events.size(), 1u);  // closing writes no event on the closing side
    // A closed connection stays in the list until the next one-second tick removes it, so
    // GetCount() still includes it here. After that tick the reference served must not be used.
    EXPECT_EQ(a.links->GetServerClients().GetCount(), 1u);
    Advance(1000);
    EXPECT_EQ(a.links->GetServerClients().GetCount(), 0u);
}

// Counted from Start(), the link is made at 1 s, closed for silence at 41 s and made again at 61
// s, all on the 20-second supervision ticks.
TEST_F(StationLinks, SilenceClosesFortySecondsAfterTheLastByteThenReconnects)
{
    LinkToPeer link([&](uint64_t ms) { Advance(ms); });
    ASSERT_TRUE(link.served);
    QTcpServer& peer = link.peer;
    TestFrame& b = *link.b;
    SCClient& client = *link.client;
    // A length of zero with no body still counts as received data, so it sets m_bDataSeen and
    // starts the silence count afresh.
    link.served->write(Header(0).data(), 4);  // an empty packet: the last bytes the peer sends
    ASSERT_TRUE(WaitFor([&] { return client.m_bDataSeen; }));

    Advance(39000);
    EXPECT_TRUE(client.m_bConnected);
    Advance(1000);
    EXPECT_FALSE(client.m_bConnected);
    const std::string source = "127.0.0.1:" + std::to_string(peer.serverPort()) + " (127.0.0.1)";
    EXPECT_TRUE(b.HasEvent(source, "Ис. закр. (Нет передачи данных)"));
    // The loss is reported once, by the host text of the segment table and not by address and
    // port.
    EXPECT_EQ(b.lost, std::vector<std::string>{"127.0.0.1"});

    // The next attempt comes with the next supervision tick, 20 s later.
    Advance(19000);
    EXPECT_FALSE(peer.hasPendingConnections());
    Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return client.m_bConnected && peer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> s2(peer.nextPendingConnection());

    // A clean close by the server.
    s2->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return b.HasEvent(source, "Ис. закр. (Зак. сервером:0)"); }));
    EXPECT_FALSE(client.m_bConnected);
    // A close by the server is reported as a loss just as the silence close was, which makes two.
    EXPECT_EQ(b.lost.size(), 2u);
}

TEST_F(StationLinks, FailedAttemptsWriteNothingAndRetryEveryTwentySeconds)
{
    TestApp();
    // A port nothing listens on, kept from every other socket until this station listens on it.
    testport::HeldPort held;
    const WORD port = held.Port();
    ASSERT_NE(port, 0);
    TestFrame b(Connecting(port));
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    SCClient& client = *b.links->GetClients().GetAt(0);
    ASSERT_TRUE(b.links->Start());
    Advance(1000);
    // The refusal is kept in m_nLastError alone; no archive row is written for an attempt that
    // never connected.
    ASSERT_TRUE(WaitFor([&] { return client.m_nLastError == WSAECONNREFUSED; }));
    EXPECT_TRUE(b.events.empty());

    TestFrame a(Listening("127.0.0.1"));
    // Listening() asks for any free port, so the links are built again with the port that b is
    // already dialling. This has to happen before Start().
    a.links = std::make_unique<SCStationLinks>(a, [&] {
        SCStationLinkSettings s = Listening("127.0.0.1");
        s.listenPort = port;
        return s;
    }());
    // The station listens before the hold is released, so there is no moment at which another
    // process could take the port.
    ASSERT_TRUE(a.links->Start());
    held.Release();
    // The listener is up by now, yet the client does not notice: the failed attempt was at 1 s and
    // the next one waits for the tick at 21 s.
    Advance(19000);
    EXPECT_FALSE(client.m_bConnected);
    Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return client.m_bConnected; }));

    // The listener's port is taken: starting fails with the sockets number.
    TestFrame c(Listening(""));
    // Station a still listens on this port, so c cannot bind it, and Start() hands back the
    // system's error through its argument.
    c.links = std::make_unique<SCStationLinks>(c, [&] {
        SCStationLinkSettings s = Listening("");
        s.listenPort = port;
        return s;
    }());
    int error = 0;
    EXPECT_FALSE(c.links->Start(&error));
    EXPECT_EQ(error, WSAEADDRINUSE);
}

TEST_F(StationLinks, PeersNotAllowedAreRefusedAndArchivedOncePerMinute)
{
    TestFrame a(Listening("127.0.0.1, 127.0.0.3"));
    // Gives the station a clock that moves only when the test changes now. The refusal at 0 is
    // archived, the one at 59000 falls in the same minute and is not, and the one at 60000 is.
    uint64_t& now = a.facts.now.emplace(0);
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();

    auto attempt = [&] {
        QTcpSocket s;
        // Binding the client picks its source address, which is what the station checks; otherwise
        // the loopback would present it as 127.0.0.1.
        EXPECT_TRUE(s.bind(QHostAddress("127.0.0.2"), 0));
        s.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
    };
    const std::string refused = "Вх. подключение отклонено: адрес не разрешён";
    attempt();
    EXPECT_EQ(CountEvents(a, refused), 1u);
    // rfind with position 0 tests for a prefix. The port after the colon was chosen by the system
    // and cannot be predicted.
    EXPECT_EQ(a.events[0].first.rfind("127.0.0.2:", 0), 0u);
    EXPECT_EQ(a.links->GetServerClients().GetCount(), 0u);
    now += 59000;
    attempt();
    EXPECT_EQ(CountEvents(a, refused), 1u);
    now += 1000;
    attempt();
    EXPECT_EQ(CountEvents(a, refused), 2u);
    EXPECT_EQ(a.events.size(), 2u);

    // The station address: an outgoing connection from 127.0.0.3, allowed by the setting.
    TestFrame b(Connecting(port, "127.0.0.3"));
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    ASSERT_TRUE(b.links->Start());
    Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 1; }));
    EXPECT_EQ(a.links->GetServerClients().GetAt(0)->GetPeerAddress(), "127.0.0.3");
}

// No allowed list is set, so the right to connect can come only from the host of the remote
// segment given to Build().
TEST_F(StationLinks, HostsOfTheSegmentTableMayConnect)
{
    TestFrame a(Listening("", "127.0.0.1"));
    a.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    a.links->Build(a.segments);
    ASSERT_TRUE(a.links->Start());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, a.links->GetListener().GetPort());
    ASSERT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 1; }));

    // A name is allowed once resolved.
    SCPeerFilter names;
    // Blanks around a host are trimmed and empty items between commas are dropped.
    names.AddHostList(" localhost ,, ");
    EXPECT_EQ(names.GetHosts(), std::vector<std::string>{"localhost"});
    // Lookups run asynchronously, so until Resolve() has finished a name admits nobody.
    EXPECT_FALSE(names.IsAllowed("127.0.0.1"));
    names.Resolve();
    ASSERT_TRUE(WaitFor([&] { return names.PendingLookups() == 0; }));
    EXPECT_TRUE(names.IsAllowed("127.0.0.1"));
    // An IPv4 address written in its IPv6-mapped form matches the plain one, and text that is no
    // address at all is refused.
    EXPECT_TRUE(names.IsAllowed("::ffff:127.0.0.1"));
    EXPECT_FALSE(names.IsAllowed("not an address"));
}

TEST_F(StationLinks, OversizedPacketClosesAndTimerIdsAreReused)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    QTcpSocket s1, s2;
    s1.connectToHost(QHostAddress::LocalHost, port);
    s2.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 2; }));
    SCSrvClients& list = a.links->GetServerClients();
    EXPECT_EQ(list.GetAt(0)->m_Timer.m_nId, 2048u);
    EXPECT_EQ(list.GetAt(1)->m_Timer.m_nId, 2049u);
    // The next id is the lowest free one: 2048 and 2049 are taken, so 2050. Once the first
    // connection is purged, 2048 is given out again although 2049 is still in use.
    EXPECT_EQ(list.NextTimerId(), 2048u + 2);

    // Takes entry 0 to be s1, which relies on connections being accepted in the order they were
    // opened.
    const std::string source = "127.0.0.1:" + std::to_string(list.GetAt(0)->GetPeerPort());
    // Only the four length bytes are sent. The station closes on the announced size and does not
    // wait for a body.
    s1.write(Header(65537).data(), 4);
    ASSERT_TRUE(WaitFor([&] { return a.HasEvent(source, "Вх. закр. (Разм.пак.:65537)"); }));
    ASSERT_TRUE(WaitFor([&] { return s1.state() == QAbstractSocket::UnconnectedState; }));
    Advance(1000);
    ASSERT_EQ(list.GetCount(), 1u);
    QTcpSocket s3;
    s3.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return list.GetCount() == 2; }));
    // New connections go to the end of the list, so the list is not ordered by timer id.
    EXPECT_EQ(list.GetAt(1)->m_Timer.m_nId, 2048u);
}

TEST_F(StationLinks, ConnectRequestToTheStoredAddress)
{
    TestFrame b(Connecting(1));
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    SCClient* client = b.links->GetClients().GetAt(0);
    // The connection arrives as a bare number, and the handler has to find it among its own
    // connections before using it; the address of b below is not one of them and posts nothing.
    b.links->OnConnectRequest(reinterpret_cast<LPARAM>(client));
    b.links->OnConnectRequest(reinterpret_cast<LPARAM>(&b));  // not a connection: ignored
    PumpPostedMessages();
    ASSERT_EQ(b.posted.size(), 1u);
    EXPECT_EQ(b.posted[0], std::make_pair(WM_STATION_CONNECT_FAILED, reinterpret_cast<LPARAM>(client)));
    // The links were never started, so no attempt has stored an address to connect to. The failure
    // comes back as a posted message, with the error and the failing call kept on the client.
    EXPECT_EQ(client->m_nLastError, WSAEDESTADDRREQ);
    EXPECT_EQ(client->GetReason(), "CAsyncSocket::Connect()");
}

TEST_F(StationLinks, ABurstOfPacketsIsReadInFullAcrossNotices)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, a.links->GetListener().GetPort());
    ASSERT_TRUE(WaitFor([&] { return a.links->GetServerClients().GetCount() == 1; }));

    // More than one notice may read: the rest follows on notices of its own, nothing is lost.
    std::string burst;
    // Each packet is exactly 1,000 bytes: 4 of length, 4 of word count, 10 + 1 for the first word
    // and 980 + 1 for the payload. The burst is therefore about 10,000 bytes more than two turns
    // may read.
    const size_t count = 2 * SCSocket::kMaxReadPerTurn / 1000 + 10;
    const std::string payload(980, 'p');
    for (size_t i = 0; i < count; ++i) {
        // The zero bytes are appended as single characters, because a string literal would end at
        // the first one and lose the terminator.
        const std::string body = Header(2) + "AddSegment" + '\0' + payload + '\0';
        burst += Header(static_cast<DWORD>(body.size())) + body;
    }
    s.write(burst.data(), static_cast<qint64>(burst.size()));
    ASSERT_TRUE(WaitFor([&] { return a.serverPackets.size() == count; }));
    EXPECT_TRUE(a.links->GetServerClients().GetAt(0)->m_pOwner);
}

TEST_F(StationLinks, MessagesForAConnectionNotUpAreDropped)
{
    TestFrame b(Connecting(1));
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    SCClient& client = *b.links->GetClients().GetAt(0);
    client.Reconnect();  // an attempt under way (to a port nobody listens on)
    // The connect does not block, and this code means that it is still under way. No event loop
    // turn runs before the checks below, so the attempt cannot finish in between.
    EXPECT_EQ(client.m_nLastError, WSAEWOULDBLOCK);
    client.Send({"AddSegment", "Пост 2: зона 1"});
    // The message is dropped and not kept for later, and the drop neither ends the attempt nor
    // writes a row.
    EXPECT_EQ(client.GetQueuedCount(), 0u);
    EXPECT_TRUE(client.HasSocket());
    EXPECT_TRUE(b.events.empty());
}

TEST_F(StationLinks, ClosesWithoutAReasonHaveTheirOwnTexts)
{
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    TestFrame b(Connecting(a.links->GetListener().GetPort()));
    b.AddRemoteSegment("Пост 2: зона 1", "127.0.0.1");
    b.links->Build(b.segments);
    ASSERT_TRUE(b.links->Start());
    Advance(1000);
    SCClient& client = *b.links->GetClients().GetAt(0);
    ASSERT_TRUE(WaitFor([&] { return client.m_bConnected && a.links->GetServerClients().GetCount() == 1; }));
    SCSrvClient& served = *a.links->GetServerClients().GetAt(0);

    // An empty reason and a null one both give the plain text without brackets. served can still
    // be read after its close, because it leaves the list only at a later tick.
    served.CloseWithReason("");
    EXPECT_EQ(a.LastMessage(), "Вх. подключение закрыто");
    EXPECT_FALSE(served.m_pOwner);
    EXPECT_FALSE(served.m_Timer.IsRunning());
    client.CloseWithReason(nullptr);
    EXPECT_EQ(b.LastMessage(), "Исх. подключение закрыто");
    EXPECT_FALSE(client.HasSocket());
    EXPECT_EQ(client.m_nLastError, 0);
    const size_t events = a.events.size() + b.events.size();
    // Both ends were closed by hand, and each may still be told that the other has gone. That late
    // notice must not add a second row.
    Settle();
    EXPECT_EQ(a.events.size() + b.events.size(), events);  // each close is written once
}

TEST_F(StationLinks, AcceptedConnectionsAreBoundedInAllAndPerAddress)
{
    std::string allowed;
    for (int i = 1; i <= 10; ++i)
        allowed += "127.0.0." + std::to_string(i) + ",";
    TestFrame a(Listening(allowed));
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    // The sockets are kept in peers because destroying one would close its connection and lower
    // the count being built up.
    auto open = [&](const std::string& address, size_t attached) {
        peers.push_back(From(address, port));
        return WaitFor([&] { return Attached(*a.links) == attached; });
    };

    // One address: the connection past the bound is refused, archived once a minute.
    for (size_t i = 1; i <= SCPeerAdmission::kMaxAcceptedPerAddress; ++i)
        ASSERT_TRUE(open("127.0.0.1", i));
    const std::string perAddress = "Вх. подключение отклонено: с адреса уже " +
                                   std::to_string(SCPeerAdmission::kMaxAcceptedPerAddress) + " подключений";
    for (int i = 0; i < 2; ++i) {
        auto s = From("127.0.0.1", port);
        ASSERT_TRUE(WaitFor([&] { return s->state() == QAbstractSocket::UnconnectedState; }));
    }
    EXPECT_EQ(CountEvents(a, perAddress), 1u);
    EXPECT_EQ(Attached(*a.links), SCPeerAdmission::kMaxAcceptedPerAddress);

    // In all: other addresses up to the bound, then the next one is refused too.
    size_t total = SCPeerAdmission::kMaxAcceptedPerAddress;
    for (int host = 2; total < SCPeerAdmission::kMaxAccepted; ++host)
        for (size_t i = 0; i < SCPeerAdmission::kMaxAcceptedPerAddress && total < SCPeerAdmission::kMaxAccepted; ++i)
            ASSERT_TRUE(open("127.0.0." + std::to_string(host), ++total));
    auto over = From("127.0.0.10", port);
    ASSERT_TRUE(WaitFor([&] { return over->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(CountEvents(a, "Вх. подключение отклонено: подключений уже " + std::to_string(SCPeerAdmission::kMaxAccepted)), 1u);

    // A connection that closes makes room again.
    peers.front()->abort();
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == SCPeerAdmission::kMaxAccepted - 1; }));
    ASSERT_TRUE(open("127.0.0.10", SCPeerAdmission::kMaxAccepted));
}

// The test's clock stands still, so all 50 connections fall within one minute.
TEST_F(StationLinks, AReconnectingPeerIsArchivedAtMostEightTimesAMinute)
{
    TestFrame a(Listening("127.0.0.1"));
    uint64_t& now = a.facts.now.emplace(0);
    ASSERT_TRUE(a.links->Start());
    const WORD port = a.links->GetListener().GetPort();
    auto cycle = [&] {
        auto s = From("127.0.0.1", port);
        EXPECT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));
        s->disconnectFromHost();
        EXPECT_TRUE(WaitFor([&] { return Attached(*a.links) == 0; }));
    };
    for (int i = 0; i < 50; ++i)
        cycle();
    const std::string opened = "Вх. подключение установлено", closed = "Вх. закр. (Клиент откл.:0)";  // a clean close
    // The number 8 is written out in this text, so a change of kArchivedPerMinute has to be made
    // here too.
    const std::string notice = "Вх. подключения с адреса: более 8 в минуту, до конца минуты не архивируются";
    EXPECT_EQ(CountEvents(a, opened), SCPeerAdmission::kArchivedPerMinute);
    EXPECT_EQ(CountEvents(a, closed), SCPeerAdmission::kArchivedPerMinute);
    EXPECT_EQ(CountEvents(a, notice), 1u);
    // With a bound of 8 this is 8 opens, 8 closes and one notice, 17 rows for 50 connections. A
    // connection whose opening was left out has its close left out as well.
    EXPECT_EQ(a.events.size(), 2 * SCPeerAdmission::kArchivedPerMinute + 1);
    // The notice concerns the address as a whole, so its source carries no port.
    EXPECT_TRUE(a.HasEvent("127.0.0.1", notice));

    // A minute later the address is archived again.
    now += 60000;
    cycle();
    EXPECT_EQ(CountEvents(a, opened), SCPeerAdmission::kArchivedPerMinute + 1);
    EXPECT_EQ(CountEvents(a, closed), SCPeerAdmission::kArchivedPerMinute + 1);
}

TEST_F(StationLinks, ALinkWhosePeerDoesNotReadIsClosedAtTheQueueBoundAndReconnects)
{
    LinkToPeer link([&](uint64_t ms) { Advance(ms); });
    ASSERT_TRUE(link.served);
    QTcpServer& peer = link.peer;
    TestFrame& b = *link.b;
    SCClient& client = *link.client;

    // Messages pile up while nothing leaves: the link goes at the bound with its own reason.
    const std::string reason = "Переполнение очереди передачи: " + std::to_string(SCCmdTrans::kMaxQueued) + " байт";
    int sent = 0;
    // The loop does not return to the event loop between messages, so the queue can only grow. The
    // limit of a million makes a missing close fail the test instead of hanging it.
    while (client.m_bConnected && sent < 1000000)
        client.Send({"SegmentStateSet", "Пост 2: зона 1", std::to_string(sent++)});
    EXPECT_FALSE(client.m_bConnected);
    const std::string source = "127.0.0.1:" + std::to_string(peer.serverPort()) + " (127.0.0.1)";
    EXPECT_TRUE(b.HasEvent(source, "Ис. закр. (" + reason + ")"));
    EXPECT_EQ(b.lost, std::vector<std::string>{"127.0.0.1"});
    // What was queued is discarded with the link, so the next connection does not start with old
    // messages.
    EXPECT_EQ(client.GetQueuedCount(), 0u);

    // The usual reconnect follows with the next supervision tick.
    Advance(20000);
    ASSERT_TRUE(WaitFor([&] { return client.m_bConnected && peer.hasPendingConnections(); }));

    // The accepting side closes such a link the same way.
    TestFrame a(Listening("127.0.0.1"));
    ASSERT_TRUE(a.links->Start());
    QTcpSocket quiet;
    quiet.connectToHost(QHostAddress::LocalHost, a.links->GetListener().GetPort());
    ASSERT_TRUE(WaitFor([&] { return Attached(*a.links) == 1; }));
    SCSrvClient& served = *a.links->GetServerClients().GetAt(0);
    // On the accepting side a cleared m_pOwner marks the closed connection, where the outgoing
    // side has m_bConnected.
    for (int i = 0; served.m_pOwner && i < 1000000; ++i)
        served.Send({"SegmentStateChange", "Пост 1: зона 1", "Alarm", "In", std::to_string(i)});
    EXPECT_FALSE(served.m_pOwner);
    EXPECT_EQ(a.LastMessage(), "Вх. закр. (" + reason + ")");
}
