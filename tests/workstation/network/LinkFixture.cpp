/*
 * Stands in for the station's frame around real station links, and drives their event loop and
 * timers. The frame hands its timer messages to the links and records other messages, events and
 * packets. When a client connects, the frame sends the handshake question with the client's
 * subscriptions, and the serving side answers with its own name and priority. Socket traffic moves
 * as the event loop runs, so Settle or Advance belongs between an action and its check.
 */
#include "LinkFixture.h"

#include <QHostAddress>
#include <QNetworkProxy>

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TestFrame::TestFrame(SCStationLinkSettings settings)
{
    CreateHandle();
    links = std::make_unique<SCStationLinks>(*this, std::move(settings), &facts);
}

TestFrame::~TestFrame()
{
    // The links were given this frame as their host, so they go while it and its window still
    // exist.
    links.reset();
    DestroyWindow();
}

LRESULT TestFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && links)
        links->OnTimer(wParam);
    else if (message != WM_TIMER)
        posted.emplace_back(message, lParam);
    return 0;
}

void TestFrame::OnStationClientConnected(SCClient& client)
{
    // What the handshake will be: the question and a subscription per segment, as one packet.
    LCASTR m(2048);
    std::string block = std::string("HSQuestion") + '\0' + net.own.m_strName + '\0' + net.own.m_strPriority + '\0' +
                        '\0' + '\0';
    // InsStr takes the string count apart from the bytes, so n has to match block: five for the
    // question and two per segment, 9 for two segments.
    DWORD n = 5;
    for (DWORD i = 0; i < client.m_Segments.GetCount(); ++i, n += 2)
        block += std::string("AddSegment") + '\0' + client.m_Segments.GetStr(i) + '\0';
    m.InsStr(0, block.data(), n);
    client.Send(m);
}

void TestFrame::OnStationServerPacket(SCSrvClient& client, const LCASTR& strings)
{
    serverPackets.push_back(Words(strings));
    if (strings.GetCount() >= 3 && std::string(strings.GetStr(0)) == "HSQuestion") {
        client.OnHandshake(strings.GetStr(1), strings.GetStr(2));
        client.Send({"HSAnswer", net.own.m_strName, net.own.m_strPriority});
    }
}

void TestFrame::AddRemoteSegment(const std::string& name, const std::string& host)
{
    segments.AddElem(new LCPTPIPSegment(nullptr, name, "Тесморин-М QX21 NET", "Вход", "Вход 1", 0, host));
}

bool TestFrame::HasEvent(const std::string& source, const std::string& message) const
{
    // An empty source matches events from any source.
    for (const auto& e : events)
        if ((source.empty() || e.first == source) && e.second == message)
            return true;
    return false;
}

void StationLinks::SetUp()
{
    TestApp();
    // The tests' own sockets ask no proxy either: no lookup runs on a thread of the proxy library.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    UseManualTimerClock(true);
}

void StationLinks::TearDown()
{
    Settle();
    UseManualTimerClock(false);
}

void StationLinks::Advance(uint64_t ms)
{
    // The last step takes the remainder: 2500 ms go as 1000, 1000 and 500.
    for (uint64_t done = 0; done < ms; done += 1000) {
        AdvanceTimerClock(std::min<uint64_t>(1000, ms - done));
        Settle();
    }
}

std::unique_ptr<QTcpSocket> From(const std::string& address, WORD port)
{
    auto s = std::make_unique<QTcpSocket>();
    // Port 0 lets the system choose; the connection is only begun here, and the event loop
    // completes it later.
    EXPECT_TRUE(s->bind(QHostAddress(QString::fromStdString(address)), 0));
    s->connectToHost(QHostAddress::LocalHost, port);
    return s;
}

size_t Attached(SCStationLinks& links)
{
    size_t n = 0;
    for (DWORD i = 0; i < links.GetServerClients().GetCount(); ++i)
        n += links.GetServerClients().GetAt(i)->m_pOwner != nullptr;
    return n;
}

size_t CountEvents(const TestFrame& f, const std::string& message)
{
    size_t n = 0;
    for (const auto& e : f.events)
        n += e.second == message;
    return n;
}
