/*
 * Turns messages into length-prefixed packets and back over a socket that may take or give only
 * part of the bytes. Send appends to the filling queue; with nothing in flight, StartPacket copies
 * whole messages into m_SendBuf, and SendPending pushes them out, removes them from their queue
 * and starts the next packet. m_Ends marks the message boundaries of m_Queue, so the two have to
 * change together. ReceivePacket resumes where the last call stopped and hands each complete
 * string array to OnPacketReceived.
 */
#include "workstation/network/SCCmdTrans.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/SocketError.h"

namespace {

// Reasons print their number with "%i" (a length beyond 2^31 shows negative, as it always has).
std::string Reason(const char* format, DWORD value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    return text;
}

// Written byte by byte, so the order is little-endian on any host: 0x00010000 becomes 00 00 01 00.
void PutU32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

}  // namespace

SCCmdTrans::SCCmdTrans() : m_Queue{LCASTR(kBlockStep), LCASTR(kBlockStep)}
{
    m_SendBuf.SetGranularity(kBlockStep);
    m_RecvBuf.SetGranularity(kBlockStep);
}

void SCCmdTrans::MakeMessage(LCASTR& out, std::initializer_list<std::string_view> words)
{
    std::string block;
    for (std::string_view w : words) {
        // A word must hold no zero byte: it would split into two strings while the count passed
        // below still takes it as one.
        block.append(w.data(), w.size());
        block += '\0';
    }
    out.DelAll();
    out.InsStr(0, block.data(), static_cast<DWORD>(words.size()));
}

bool SCCmdTrans::Send(std::initializer_list<std::string_view> words)
{
    LCASTR message(kBlockStep);
    MakeMessage(message, words);
    return Send(message);
}

bool SCCmdTrans::Send(const LCASTR& message)
{
    const DWORD n = message.GetCount();
    if (n > 0) {
        // The packet's L counts the string count too.
        if (message.GetSize() > kMaxPacket)
            return false;
        // GetSize includes the 4 bytes of the string count, which are not queued: {"AB", "C"} has
        // size 4 + 3 + 2 = 9 and adds 5.
        if (GetQueuedBytes() + (message.GetSize() - 4) > kMaxQueued) {
            OnQueueOverflow(Reason("Переполнение очереди передачи: %i байт", kMaxQueued));
            return false;
        }
        // While a packet is in flight this is the other queue; the one being sent must not change,
        // since its leading strings are later removed by count.
        LCASTR& q = m_Queue[m_bFilling ? 1 : 0];
        if (!q.InsStr(q.GetCount(), reinterpret_cast<const char*>(message.GetData() + 4), n))
            return false;
        // Ends are running counts: messages of 3 and then 2 strings give 3 and 5.
        m_Ends[m_bFilling ? 1 : 0].push_back(q.GetCount());
    }
    // With a packet in flight the message just waits; SendPending picks it up. An empty message
    // only gets this far, to start what is queued or report the queue empty.
    if (!m_bSending) {
        const int filling = m_bFilling ? 1 : 0;
        if (m_Queue[filling].GetCount() == 0) {
            OnSendQueueEmpty();
        } else {
            // Switched before StartPacket, which may finish its packet at once and choose the next
            // queue by this flag.
            m_bFilling = !m_bFilling;
            StartPacket(filling);
        }
    }
    return true;
}

void SCCmdTrans::StartPacket(int queue)
{
    const LCASTR& q = m_Queue[queue];
    const BYTE* data = q.GetData();
    // The whole messages that fit into one packet (at least the first: Send refuses larger ones).
    DWORD pos = 4, strings = 0, bytes = 0;
    // Example: messages of 40000 and 30000 string bytes give p = 40004, then 70004, which is over
    // 65536, so the packet takes the first message and the second stays queued.
    for (DWORD end : m_Ends[queue]) {
        DWORD p = pos;
        for (DWORD i = strings; i < end; ++i)
            p += static_cast<DWORD>(std::strlen(reinterpret_cast<const char*>(data + p))) + 1;
        // L of the packet is 4 + the string bytes, which is p.
        if (strings > 0 && p > kMaxPacket)
            break;
        pos = p;
        strings = end;
        bytes = p - 4;
    }
    m_bSending = true;
    m_nSendingQueue = queue;
    m_dwSentStrings = strings;
    // The 8 extra bytes are L and the string count. Two strings of 5 bytes together make a buffer
    // of 13 with L = 9. With size 0, SendPending has nothing to send and removes the strings as if
    // they had gone.
    if (!m_SendBuf.SetSize(bytes + 8)) {
        // No memory for the packet: it is dropped, as a failed send would lose it.
        m_SendBuf.SetSize(0);
    } else {
        BYTE* buf = m_SendBuf.GetBuffer();
        PutU32(buf, bytes + 4);
        PutU32(buf + 4, strings);
        std::memcpy(buf + 8, data + 4, bytes);
    }
    m_dwSendProgress = 0;
    OnBeforeSend();
    SendQueued();
}

bool SCCmdTrans::SendPending(std::string& reason)
{
    if (!m_bSending)
        return true;
    while (m_dwSendProgress < m_SendBuf.GetSize()) {
        int error = 0;
        const int n = RawSend(m_SendBuf.GetBuffer() + m_dwSendProgress, m_SendBuf.GetSize() - m_dwSendProgress, &error);
        if (n < 0) {
            // The packet stays in flight, and the next call goes on from m_dwSendProgress.
            if (error == WSAEWOULDBLOCK)
                return true;
            reason = Reason("-1=Send():%i", error);
            return false;
        }
        if (n == 0)
            return true;  // nothing taken: the send notice comes back
        m_dwSendProgress += static_cast<DWORD>(n);
    }
    const int sent = m_nSendingQueue;
    LCASTR& q = m_Queue[sent];
    if (m_dwSentStrings >= q.GetCount())
        q.DelAll();
    else
        q.InsStr(0, m_dwSentStrings, nullptr, 0);
    // The ends rise: those of the packet sent are the first ones.
    std::vector<DWORD>& ends = m_Ends[sent];
    // Example: with ends 3, 5, 9 and 5 strings sent, 3 and 5 are erased and 9 becomes 4, counted
    // from the new front of the queue.
    ends.erase(ends.begin(), std::upper_bound(ends.begin(), ends.end(), m_dwSentStrings));
    for (DWORD& e : ends)
        e -= m_dwSentStrings;
    m_bSending = false;
    m_nSendingQueue = -1;
    m_dwSentStrings = 0;
    m_SendBuf.SetSize(0);
    m_dwSendProgress = 0;
    // The next packet is sent from inside this call, through SendQueued, which also deals with its
    // failure; the true returned here stands for the packet just finished. The state above has to
    // be cleared first, as StartPacket sets it anew.
    const int filling = m_bFilling ? 1 : 0;
    if (q.GetCount() > 0) {
        // The rest of a queue too large for one packet leaves before anything queued after it.
        StartPacket(sent);
    } else if (m_Queue[filling].GetCount() > 0) {
        m_bFilling = !m_bFilling;
        StartPacket(filling);
    } else {
        OnSendQueueEmpty();
    }
    return true;
}

int SCCmdTrans::ReceiveStep(BYTE* buffer, DWORD length, int& error, std::string& reason, bool& dataArrived)
{
    const int n = RawReceive(buffer, length, &error);
    if (n == 0)
        reason = Reason("0=Receive():%i", error);
    else if (n > 0)
        dataArrived = true;
    return n;
}

bool SCCmdTrans::ReceivePacket(std::string& reason, bool& dataArrived)
{
    dataArrived = false;
    int error = 0;
    // Reads until the socket has no more, so one notice may deliver several packets or only part
    // of one.
    for (;;) {
        if (m_dwHeaderProgress < 4) {
            const int n = ReceiveStep(m_Header + m_dwHeaderProgress, 4 - m_dwHeaderProgress, error, reason, dataArrived);
            if (n < 0)
                break;
            if (n == 0)
                return false;
            m_dwHeaderProgress += std::min<DWORD>(static_cast<DWORD>(n), 4 - m_dwHeaderProgress);
            if (m_dwHeaderProgress < 4)
                continue;
            const DWORD length = m_Header[0] | m_Header[1] << 8 | m_Header[2] << 16 | static_cast<DWORD>(m_Header[3]) << 24;
            // An announced length of 0 has no body; the next four bytes are taken as a new header.
            if (length == 0) {
                m_dwHeaderProgress = 0;
                continue;
            }
            // Checked before the buffer is sized, so a peer's number cannot ask for more than
            // kMaxPacket bytes.
            if (length > kMaxPacket) {
                reason = Reason("Разм.пак.:%i", length);
                return false;
            }
            if (!m_RecvBuf.SetSize(length)) {
                reason = Reason("Разм.пак.:%i", length);
                return false;
            }
            // From here m_dwHeader counts the body bytes still missing, while m_dwHeaderProgress
            // stays 4 so that later calls skip the header step.
            m_dwHeader = length;
            continue;
        }
        if (m_dwHeader > 0) {
            const DWORD length = m_RecvBuf.GetSize();
            // The write position follows from what is missing: a body of 9 with 5 to come
            // continues at offset 4.
            const int n = ReceiveStep(m_RecvBuf.GetBuffer() + (length - m_dwHeader), m_dwHeader, error, reason, dataArrived);
            if (n < 0)
                break;
            if (n == 0)
                return false;
            m_dwHeader -= std::min<DWORD>(static_cast<DWORD>(n), m_dwHeader);
        }
        if (m_dwHeader == 0) {
            m_dwHeaderProgress = 0;
            LCASTR strings(kBlockStep);
            if (!strings.SetFromBlock(m_RecvBuf.GetBuffer(), m_RecvBuf.GetSize())) {
                // All L bytes have been consumed, so dropping the body leaves the stream at the
                // next header.
                ++m_dwDropped;  // a short body or strings running past it: never read beyond it
                continue;
            }
            // ResetReceive raises this count, which is how a reset made inside the handler shows
            // once it returns.
            const DWORD generation = m_dwGeneration;
            m_nHandled += m_RecvBuf.GetSize();
            OnPacketReceived(strings);
            // The handler closed the connection: nothing more is read from it.
            if (generation != m_dwGeneration)
                return true;
        }
    }
    // WSAEWOULDBLOCK is the normal end: the socket is drained and the position is kept for the
    // next call.
    if (error != WSAEWOULDBLOCK) {
        reason = Reason("-1=Receive():%i", error);
        return false;
    }
    if (dataArrived)
        OnDataReceived();
    return true;
}

void SCCmdTrans::ResetReceive()
{
    ++m_dwGeneration;
    m_dwHeader = 0;
    m_dwHeaderProgress = 0;
    m_RecvBuf.SetSize(0);
}

// Queues and ends are cleared together; ends left over would point past the strings of an empty
// queue.
void SCCmdTrans::ResetSend()
{
    m_Queue[0].DelAll();
    m_Queue[1].DelAll();
    m_Ends[0].clear();
    m_Ends[1].clear();
    m_bFilling = false;
    m_bSending = false;
    m_nSendingQueue = -1;
    m_dwSentStrings = 0;
    m_dwSendProgress = 0;
    m_SendBuf.SetSize(0);
}
