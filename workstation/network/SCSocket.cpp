#include "workstation/network/SCSocket.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QMetaObject>
#include <QObject>
#include <QTcpSocket>

#include <algorithm>
#include <deque>

#include "platform/Cp1251.h"
#include "platform/SocketError.h"
#include "platform/TcpOptions.h"
#include "workstation/network/SCAddressText.h"

namespace {

int CodeOf(QTcpSocket* s)
{
    return MapQtSocketError(static_cast<int>(s->error()), s->errorString().toStdString());
}

}  // namespace

// The connections waiting to read, served in turns: one pass of the event loop reads at most
// kMaxReadPerTurn from all of them, each a fair share, round the list from pass to pass.
struct SCReadTurns {
    std::deque<SCSocket*> waiting;
    SCSocket* serving = nullptr;           // null again when it went during its turn
    QPointer<QCoreApplication> postedTo;   // the application the next pass is queued on
    DWORD readThisPass = 0;

    void Want(SCSocket* s)
    {
        if (s->m_bReadQueued)
            return;
        s->m_bReadQueued = true;
        waiting.push_back(s);
        Post();
    }
    void Forget(SCSocket* s)
    {
        if (serving == s)
            serving = nullptr;
        if (!s->m_bReadQueued)
            return;
        s->m_bReadQueued = false;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), s), waiting.end());
    }
    void Post()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || waiting.empty() || postedTo == app)
            return;
        postedTo = app;
        QMetaObject::invokeMethod(app, [this] { Pass(); }, Qt::QueuedConnection);
    }
    void Pass()
    {
        postedTo = nullptr;
        readThisPass = 0;
        const size_t n = waiting.size();
        const DWORD share = std::max<DWORD>(SCSocket::kMinReadShare, SCSocket::kMaxReadPerTurn / std::max<size_t>(n, 1));
        // A connection with no packet under way and no more than its share to read goes first:
        // a short message is not kept behind the large packets that others complete in this pass.
        std::stable_partition(waiting.begin(), waiting.end(), [share](const SCSocket* s) {
            return !s->IsReceivingPacket() && s->m_pSocket && s->m_pSocket->bytesAvailable() <= share;
        });
        // Each one waiting at the start has one turn at most; one with bytes left after its turn
        // goes to the end of the list. The packets handled count with the bytes read.
        for (size_t k = 0; k < n && !waiting.empty() && readThisPass < SCSocket::kMaxReadPerTurn; ++k) {
            SCSocket* s = waiting.front();
            waiting.pop_front();
            s->m_bReadQueued = false;
            serving = s;
            const uint64_t handled = s->GetHandledBytes();
            s->ReadTurn(std::min(share, SCSocket::kMaxReadPerTurn - readThisPass));
            if (serving)
                readThisPass += static_cast<DWORD>(std::min<uint64_t>(s->GetHandledBytes() - handled, SCSocket::kMaxReadPerTurn));
            serving = nullptr;
        }
        Post();
    }
};

namespace {

thread_local SCReadTurns t_ReadTurns;

}  // namespace

std::string SCAddressText(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return (v4 ? QHostAddress(ip4) : address).toString().toStdString();
}

SCSocket::SCSocket() : m_pContext(std::make_unique<QObject>()) {}

SCSocket::~SCSocket()
{
    m_Timer.Stop();
    CloseSocket();
    t_ReadTurns.Forget(this);
}

void SCSocket::SetReason(const char* reason)
{
    if (reason && reason[0])
        m_Reason = reason;
    else
        m_Reason.reset();
}

void SCSocket::CloseWithReason(const char* reason)
{
    SetReason(reason);
    CloseSocket();
}

void SCSocket::CloseSocket()
{
    if (m_pSocket) {
        // Our own close gives no notice, as with an asynchronous socket; the object goes once the
        // signal it may be inside of has returned.
        QObject::disconnect(m_pSocket, nullptr, m_pContext.get(), nullptr);
        m_pSocket->abort();
        m_pSocket->deleteLater();
        m_pSocket = nullptr;
    }
    m_bConnecting = false;
    m_nCloseError = 0;
    m_oClosePending.reset();
    if (m_bReadQueued)
        t_ReadTurns.Forget(this);
    Reset();
}

void SCSocket::RememberPeer()
{
    if (!m_pSocket)
        return;
    m_strPeerAddress = SCAddressText(m_pSocket->peerAddress());
    m_nPeerPort = m_pSocket->peerPort();
}

void SCSocket::Adopt(QTcpSocket* socket, bool connecting)
{
    CloseSocket();
    m_pSocket = socket;
    m_bConnecting = connecting;
    socket->setParent(m_pContext.get());
    QObject* ctx = m_pContext.get();
    socket->setReadBufferSize(kMaxUnread);
    QObject::connect(socket, &QTcpSocket::connected, ctx, [this] {
        m_bConnecting = false;
        RememberPeer();
        BoundSocket();
        OnConnect(0);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, ctx, [this] {
        // Read in its turn, with the other connections': one pass reads a bounded amount in all.
        WantRead();
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, ctx, [this] { OnSend(0); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, ctx, [this, socket](QAbstractSocket::SocketError e) {
        if (m_bConnecting) {
            m_bConnecting = false;
            const int code = CodeOf(socket);
            OnConnect(code ? code : WSAECONNREFUSED);
        } else if (e != QAbstractSocket::RemoteHostClosedError) {
            // The close notice that follows carries it; a peer's orderly close carries 0.
            m_nCloseError = CodeOf(socket);
        }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, ctx, [this] {
        const int code = m_nCloseError;
        m_nCloseError = 0;
        // What the peer sent before it closed is read first, in its turns; the notice follows.
        if (m_pSocket && m_pSocket->bytesAvailable() > 0) {
            m_oClosePending = code;
            WantRead();
            return;
        }
        OnClose(code);
    });
}

void SCSocket::BoundSocket()
{
    if (!m_pSocket)
        return;
    m_pSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSystemReceiveBuffer);
    SetTcpUserTimeout(GetDescriptor(), kSystemUnacknowledgedMs);
}

intptr_t SCSocket::GetDescriptor() const
{
    return m_pSocket ? static_cast<intptr_t>(m_pSocket->socketDescriptor()) : -1;
}

int64_t SCSocket::UnacknowledgedMs() const
{
    return TcpUnacknowledgedMs(GetDescriptor());
}

void SCSocket::WantRead()
{
    t_ReadTurns.Want(this);
}

void SCSocket::ReadTurn(DWORD share)
{
    BeginReadNotice(share);
    OnReceive(0);
    if (m_oClosePending && m_pSocket && m_pSocket->bytesAvailable() <= 0) {
        const int code = *m_oClosePending;
        m_oClosePending.reset();
        OnClose(code);
    }
}

void SCSocket::OnReceive(int error)
{
    if (error) {
        CloseWithReason(("OnReceive(" + std::to_string(error) + ")").c_str());
        return;
    }
    if (!m_pSocket)
        return;
    if (m_pSocket->bytesAvailable() >= static_cast<qint64>(kMaxUnread)) {
        CloseWithReason(("Переполнение очереди приёма: " + std::to_string(kMaxUnread) + " байт").c_str());
        return;
    }
    std::string reason;
    bool arrived = false;
    if (!ReceivePacket(reason, arrived))
        CloseWithReason(reason.c_str());
}

void SCSocket::OnSend(int error)
{
    if (error)
        CloseWithReason(("OnSend(" + std::to_string(error) + ")").c_str());
    SendQueued();
}

void SCSocket::SendQueued()
{
    if (!m_pSocket || m_pSocket->state() != QAbstractSocket::ConnectedState) {
        // Nothing goes to a connection that is closed or still connecting; what was queued for it
        // is dropped without closing anything (an attempt under way goes on).
        ResetSend();
        return;
    }
    std::string reason;
    if (!SendPending(reason))
        CloseWithReason(reason.c_str());
}

int SCSocket::RawSend(const BYTE* data, DWORD length, int* error)
{
    *error = 0;
    if (!m_pSocket || m_pSocket->state() != QAbstractSocket::ConnectedState) {
        *error = WSAENOTCONN;
        return -1;
    }
    const qint64 unsent = m_pSocket->bytesToWrite();
    if (unsent >= static_cast<qint64>(kMaxUnsent)) {
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    const qint64 n = m_pSocket->write(reinterpret_cast<const char*>(data),
                                      std::min<qint64>(length, kMaxUnsent - unsent));
    if (n < 0) {
        *error = CodeOf(m_pSocket);
        return -1;
    }
    return static_cast<int>(n);
}

int SCSocket::RawReceive(BYTE* buffer, DWORD length, int* error)
{
    *error = 0;
    if (!m_pSocket) {
        *error = WSAENOTCONN;
        return -1;
    }
    const qint64 available = m_pSocket->bytesAvailable();
    if (available <= 0) {
        // The peer has closed and everything it sent is read; with its close notice still to come
        // the read only waits.
        if (m_pSocket->state() != QAbstractSocket::ConnectedState && !m_oClosePending)
            return 0;
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    if (m_dwReadThisNotice >= m_dwReadShare) {
        // Its turn is over: the rest on a later one.
        WantRead();
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    const qint64 want = std::min<qint64>({static_cast<qint64>(length), available,
                                          static_cast<qint64>(m_dwReadShare - m_dwReadThisNotice)});
    const qint64 n = m_pSocket->read(reinterpret_cast<char*>(buffer), want);
    if (n < 0) {
        *error = CodeOf(m_pSocket);
        return -1;
    }
    if (n == 0) {
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    m_dwReadThisNotice += static_cast<DWORD>(n);
    if (t_ReadTurns.serving == this)
        t_ReadTurns.readThisPass += static_cast<DWORD>(n);
    return static_cast<int>(n);
}

void SCSocket::AddSegment(const std::string& name)
{
    if (m_SegmentNames.count(name) || !m_Segments.InsStr(m_Segments.GetCount(), name.c_str(), 1))
        return;
    m_SegmentNames.insert(name);
    ++m_FoldedSegments[Cp1251FoldCase(name)];
}

bool SCSocket::HasSegmentNoCase(const std::string& name) const
{
    return m_FoldedSegments.count(Cp1251FoldCase(name)) != 0;
}

bool SCSocket::RemoveSegment(const char* name)
{
    if (m_SegmentNames.erase(name)) {
        const auto it = m_FoldedSegments.find(Cp1251FoldCase(name));
        if (it != m_FoldedSegments.end() && --it->second == 0)
            m_FoldedSegments.erase(it);
    }
    bool ok = true;
    for (DWORD i = m_Segments.FindStr(name); i != LCMEM_NOT_FOUND && i < m_Segments.GetCount();
         i = m_Segments.FindStr(name))
        if (!m_Segments.InsStr(i, 1, nullptr, 0)) {
            ok = false;
            break;
        }
    return ok;
}
