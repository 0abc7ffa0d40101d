// One request/reply exchange of the PTPIP bus: an 8-byte request and an 8- or 16-byte reply with
// their checksums. LCPTPIPFrameRepeat is the frame of every device command; LCPTPIPFrameStd walks
// the link sequence of a device's state poll (E1, E5, E2/E4, ED, then 8C polls).
#pragma once

#include "bus/core/LCPTPIPPacket.h"

class LCPTPIPDevice;

class LCPTPIPFrame {
public:
    enum : LONG { ProtocolByteSum = 0, ProtocolCrc = 1 };

    LCPTPIPFrame(DWORD requestLength, DWORD replyLength);
    virtual ~LCPTPIPFrame();
    LCPTPIPFrame(const LCPTPIPFrame&) = delete;
    LCPTPIPFrame& operator=(const LCPTPIPFrame&) = delete;

    // Writes request bytes 0, 2 and 3..6; byte 1 and the checksum are left alone.
    void SetRequest(BYTE address, BYTE code, DWORD value);
    // Fills every checksum position of the request.
    void SetCheckSum();
    // Checks every checksum position of the reply.
    bool IsReplyValid();
    // Zeroes the reply and stores the complement of each block's checksum, so that a reply the
    // converter did not fill never validates.
    void ResetReply();

    // Checksum of the block at pos; on success pos is left on the block's checksum byte.
    virtual bool CalcCheckSum(const LCPTPIPPacket& buf, DWORD& pos, BYTE& sum);
    // Called once per frame when the command is started; false refuses the start.
    virtual bool Reset(LONG* pPriority);
    // Called under the port lock just before the request is sent.
    virtual bool PrepareRequest();
    // Reader thread, under the port lock, after the reply passed its checksum; true: finished.
    virtual bool OnReplyOk();
    // Completion pass: true sends the frame again.
    virtual bool OnSendError(DWORD result);
    virtual bool OnReceiveError(DWORD result);
    virtual bool OnCheckSumError();
    virtual bool OnTimeout();

    LCPTPIPPacket& GetRequestPacket() { return m_Request; }
    LCPTPIPPacket& GetReplyPacket() { return m_Reply; }
    const LCPTPIPPacket& GetRequestPacket() const { return m_Request; }
    const LCPTPIPPacket& GetReplyPacket() const { return m_Reply; }
    LONG GetProtocol() const { return m_nProtocol; }
    void SetProtocol(LONG protocol) { m_nProtocol = protocol; }
    DWORD GetBlockLength() const { return m_dwBlockLength; }
    LCPTPIPDevice* GetDevice() const { return m_pDevice; }
    void SetDevice(LCPTPIPDevice* device) { m_pDevice = device; }

protected:
    LCPTPIPPacket m_Request;
    LCPTPIPPacket m_Reply;
    LONG m_nProtocol = ProtocolCrc;
    DWORD m_dwBlockLength = 8;
    LCPTPIPDevice* m_pDevice = nullptr;  // not owned
};

// A device command's frame: repeats after checksum errors and time-outs up to its limits (1 and 1
// in every command, so it never repeats by itself).
class LCPTPIPFrameRepeat : public LCPTPIPFrame {
public:
    explicit LCPTPIPFrameRepeat(DWORD replyLength);

    bool Reset(LONG* pPriority) override;
    bool OnReplyOk() override;
    bool OnCheckSumError() override;
    bool OnTimeout() override;

    DWORD m_dwCheckSumLimit = 1;
    DWORD m_dwCheckSumCount = 0;
    DWORD m_dwTimeoutLimit = 1;
    DWORD m_dwTimeoutCount = 0;
};

// The link sequence of a device's state poll.
class LCPTPIPFrameStd : public LCPTPIPFrame {
public:
    enum : LONG { StateE1 = 0, StateE2 = 1, StateE4 = 2, StateED = 3, StateE5 = 4, State8C = 5 };
    enum : LONG {
        EventNone = 0,
        EventReplyOk = 1,
        EventSendError = 2,
        EventReceiveError = 3,
        EventCheckSumError = 4,
        EventTimeout = 5
    };

    LCPTPIPFrameStd(BYTE address, DWORD serial);

    bool Reset(LONG* pPriority) override;
    bool PrepareRequest() override;
    bool OnReplyOk() override;
    bool OnSendError(DWORD result) override;
    bool OnReceiveError(DWORD result) override;
    bool OnCheckSumError() override;
    bool OnTimeout() override;

    // Stores the state and builds its request (reply length, bytes 0..6, checksum).
    void SetState(LONG state, DWORD pollValue = 0);
    // The address and serial the link requests carry.
    void SetIdentity(BYTE address, DWORD serial);

    // The next byte-sum poll value from the value sent and the value received.
    static DWORD NextPollValue(DWORD sent, DWORD received);

    LONG GetState() const { return m_nState; }
    LONG GetLastEvent() const { return m_nLastEvent; }
    BYTE GetAddress() const { return m_btAddress; }
    DWORD GetSerial() const { return m_dwSerial; }

    DWORD m_dwCheckSumLimit = 1;
    DWORD m_dwCheckSumCount = 0;
    DWORD m_dwTimeoutLimit = 1;
    DWORD m_dwTimeoutCount = 0;

private:
    bool OnFailure(DWORD& count, DWORD limit);
    void Restart();

    LONG m_nState = StateE1;
    LONG m_nStateAfterE5 = StateE2;
    BYTE m_btAddress;
    DWORD m_dwSerial;
    LONG m_nLastEvent = EventNone;
};
