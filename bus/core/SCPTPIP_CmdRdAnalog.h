// Base of every analog-signal read: a streaming command whose reader-thread parser appends the
// samples of each reply to a 4096-byte record buffer, which the subscribers empty on code 0.
//
// Records: {0x01, n, n samples (255 for a sample the parser did not supply)} and {0x02, lost
// count as 32-bit little-endian}. The buffer and the parse fields are guarded by the command's
// own lock, which exists while the command is queued on a port. Lock order: the port's lock
// first, then this one. Subscribers read the records (ReadNextRecord) and empty the buffer
// (SetFill(0)) inside their handler of code 0 only, copy what they need and draw later: the
// lock is held during that notification and may not exist outside it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "bus/core/LCPTPIPCommand.h"

class SCPTPIP_CmdRdAnalog : public LCPTPIPCommand {
public:
    static constexpr DWORD kBufferSize = 4096;
    enum : BYTE { RecordSamples = 0x01, RecordLost = 0x02 };

    // Where ReadNextRecord stands and what it read: a samples record gives value = n and the
    // first sample, a lost record gives value = the lost count and no pointer.
    struct Cursor {
        DWORD position = 0;
        DWORD value = 0;
        const BYTE* pointer = nullptr;
    };

    SCPTPIP_CmdRdAnalog();
    ~SCPTPIP_CmdRdAnalog() override;

    std::string GetName() const override;
    // Reader thread, under the port lock: parses the reply under this command's lock.
    void OnReplyReceived() override;
    // Completion pass: subscribers get code 0 under this command's lock.
    bool OnReply() override;
    void OnQueued() override;
    void OnDequeued() override;
    // The device type's parser (reader thread, under the lock): sets the parse fields and calls
    // AppendRecords; false when the reply is not an analog reply or nothing was appended.
    virtual bool ParseAnalogReply() = 0;

    // Appends a lost record (when the lost count is nonzero) and a samples record (when the
    // sample count is nonzero); false when there was nothing to append or a record did not fit.
    bool AppendRecords();
    // The record at the cursor; false at the fill, on an unknown type or a record cut by the fill.
    bool ReadNextRecord(Cursor& cursor) const;

    DWORD GetFill() const { return m_dwFill; }
    void SetFill(DWORD fill) { m_dwFill = fill < kBufferSize ? fill : kBufferSize; }
    const BYTE* GetBuffer() const { return m_abBuffer; }
    LONG GetQueueCount() const { return m_nQueueCount.load(); }
    bool HasLock() const { return m_pLock != nullptr; }

protected:
    // Parse fields, set by the parser before AppendRecords.
    const BYTE* m_pSource = nullptr;
    DWORD m_dwSourceLength = 0;
    BYTE m_btSampleCount = 0;
    DWORD m_dwLostCount = 0;

private:
    std::unique_ptr<std::mutex> m_pLock;
    std::atomic<LONG> m_nQueueCount{0};
    DWORD m_dwFill = 0;
    BYTE m_abBuffer[kBufferSize] = {};
};
