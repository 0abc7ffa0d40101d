/*
 * Collects analog samples as records in a fixed buffer and lets subscribers walk them with a
 * cursor. OnReplyReceived runs the derived parser, which fills the parse fields and calls
 * AppendRecords; OnReply later notifies the subscribers. Both hold the command's mutex, whose
 * lifetime follows the queue count: the first OnQueued creates it and the last OnDequeued destroys
 * it.
 */
#include "bus/core/SCPTPIP_CmdRdAnalog.h"

SCPTPIP_CmdRdAnalog::SCPTPIP_CmdRdAnalog() : LCPTPIPCommand(1)
{
    SetFlags(FlagStreaming);
}

SCPTPIP_CmdRdAnalog::~SCPTPIP_CmdRdAnalog() = default;

std::string SCPTPIP_CmdRdAnalog::GetName() const { return "Чтение аналогового сигнала"; }

void SCPTPIP_CmdRdAnalog::OnReplyReceived()
{
    // With a count of zero there is no mutex to lock, so the reply is ignored.
    if (m_nQueueCount.load() <= 0 || !m_pLock)
        return;
    std::lock_guard<std::mutex> lock(*m_pLock);
    if (ParseAnalogReply())
        SetFlags(FlagNewData);
}

bool SCPTPIP_CmdRdAnalog::OnReply()
{
    if (m_nQueueCount.load() <= 0 || !m_pLock)
        return false;
    std::lock_guard<std::mutex> lock(*m_pLock);
    const bool again = LCPTPIPCommand::OnReply();
    ClearFlags(FlagNewData);
    return again;
}

void SCPTPIP_CmdRdAnalog::OnQueued()
{
    // Start refuses a linked command, so a count above 0 here is left over from a start that
    // failed after its queued notice: that start is closed first with its dequeue notice.
    if (m_nQueueCount.load() > 0 && !IsLinked()) {
        // Whatever count was left over, setting it to 1 makes OnDequeued reach zero and release
        // the old lock.
        m_nQueueCount.store(1);
        OnDequeued();
    }
    // Only the first queueing empties the buffer; a further one keeps unread records.
    if (m_nQueueCount.fetch_add(1) == 0) {
        m_pLock = std::make_unique<std::mutex>();
        m_dwFill = 0;
    }
    LCPTPIPCommand::OnQueued();
}

void SCPTPIP_CmdRdAnalog::OnDequeued()
{
    if (m_nQueueCount.load() > 0 && m_nQueueCount.fetch_sub(1) == 1)
        m_pLock.reset();
    LCPTPIPCommand::OnDequeued();
}

bool SCPTPIP_CmdRdAnalog::AppendRecords()
{
    if (m_dwLostCount == 0 && m_btSampleCount == 0)
        return false;
    if (m_dwLostCount != 0) {
        // The fill never exceeds kBufferSize, so this subtraction cannot wrap.
        if (kBufferSize - m_dwFill < 5)
            return false;
        BYTE* at = m_abBuffer + m_dwFill;
        at[0] = RecordLost;
        // Low byte first: a lost count of 300 is stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            at[1 + i] = static_cast<BYTE>(m_dwLostCount >> (8 * i));
        m_dwFill += 5;
    }
    if (m_btSampleCount != 0) {
        const DWORD n = m_btSampleCount;
        if (kBufferSize - m_dwFill < n + 2)
            return false;
        BYTE* at = m_abBuffer + m_dwFill;
        at[0] = RecordSamples;
        at[1] = static_cast<BYTE>(n);
        for (DWORD i = 0; i < n; ++i)
            at[2 + i] = (m_pSource && i < m_dwSourceLength) ? m_pSource[i] : 0xFF;
        m_dwFill += n + 2;
    }
    return true;
}

bool SCPTPIP_CmdRdAnalog::ReadNextRecord(Cursor& cursor) const
{
    const DWORD fill = m_dwFill;
    const DWORD at = cursor.position;
    if (at >= fill)
        return false;
    switch (m_abBuffer[at]) {
    case RecordSamples: {
        if (fill - at < 2)
            return false;
        const DWORD n = m_abBuffer[at + 1];
        // Subtracting from the fill, after the two header bytes are known to exist, avoids
        // overflow and rejects a truncated record.
        if (fill - at - 2 < n)
            return false;
        cursor.value = n;
        cursor.pointer = m_abBuffer + at + 2;
        // Ten samples at position 0 move the cursor to 12.
        cursor.position = at + 2 + n;
        return true;
    }
    case RecordLost: {
        if (fill - at < 5)
            return false;
        DWORD lost = 0;
        for (int i = 0; i < 4; ++i)
            lost |= static_cast<DWORD>(m_abBuffer[at + 1 + i]) << (8 * i);
        cursor.value = lost;
        cursor.pointer = nullptr;
        cursor.position = at + 5;
        return true;
    }
    default:
        // The cursor stays unchanged whenever false is returned.
        return false;
    }
}
