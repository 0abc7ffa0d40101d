// The station packet transport. A packet is u32 L (the bytes that follow), then a string array in
// its external form (u32 count N, N zero-terminated CP1251 strings), little-endian. Sending is
// double-buffered: messages queued while a packet is in flight collect in the other queue and leave
// together as the next packet. Receiving keeps its position between calls, so packets may arrive in
// any fragmentation. The socket class supplies the raw transfers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LCASTR.h"
#include "foundation/LCMem.h"
#include "platform/WinTypes.h"

class SCCmdTrans {
public:
    // Largest L a peer may announce; a larger one closes the connection.
    static constexpr DWORD kMaxPacket = 0x10000;
    static constexpr DWORD kBlockStep = 2048;
    // Bytes of messages one connection may hold queued unsent. A station's largest burst (a state
    // report for each of a few thousand segments at once) takes a small part of it; a peer that
    // stops reading while messages keep coming would otherwise take memory without end. Past it the
    // connection is closed with its own reason (OnQueueOverflow) and the usual reconnect follows.
    static constexpr DWORD kMaxQueued = 1024 * 1024;

    SCCmdTrans();
    virtual ~SCCmdTrans() = default;
    SCCmdTrans(const SCCmdTrans&) = delete;
    SCCmdTrans& operator=(const SCCmdTrans&) = delete;

    // Sends what is pending; the socket closes the connection when SendPending fails.
    virtual void SendQueued() = 0;
    // Bytes sent, or -1 with the socket error in *error.
    virtual int RawSend(const BYTE* data, DWORD length, int* error) = 0;
    // Bytes received, 0 when the peer closed, or -1 with the socket error in *error.
    virtual int RawReceive(BYTE* buffer, DWORD length, int* error) = 0;
    virtual void OnSendQueueEmpty() {}
    virtual void OnBeforeSend() {}
    virtual void OnDataReceived() {}
    // A whole, well-formed packet: its strings.
    virtual void OnPacketReceived(const LCASTR& strings) { (void)strings; }
    // A message would take the queue past kMaxQueued; it is not queued. The socket closes the
    // connection with the reason.
    virtual void OnQueueOverflow(const std::string& reason) { (void)reason; }

    // Queues one message (a word and its items). A message is never split between packets; one
    // that could not fit into a packet on its own, or past kMaxQueued, is refused (false) and
    // nothing is queued.
    bool Send(const LCASTR& message);
    bool Send(std::initializer_list<std::string_view> words);
    // The message strings of a list of words.
    static void MakeMessage(LCASTR& out, std::initializer_list<std::string_view> words);

    bool SendPending(std::string& reason);
    // dataArrived: set when any byte came in during this call.
    bool ReceivePacket(std::string& reason, bool& dataArrived);

    // Forgets the packet being received (a new connection starts with a header).
    void ResetReceive();
    // Drops everything queued and the packet in flight.
    void ResetSend();
    void Reset() { ResetReceive(); ResetSend(); }

    bool IsSending() const { return m_bSending; }
    // Strings waiting in both queues (the packet in flight included).
    DWORD GetQueuedCount() const { return m_Queue[0].GetCount() + m_Queue[1].GetCount(); }
    // Bytes of the strings waiting in both queues.
    DWORD GetQueuedBytes() const { return m_Queue[0].GetSize() - 4 + m_Queue[1].GetSize() - 4; }
    // Packets received with a body that is not a well-formed string array; they are dropped.
    DWORD GetDroppedCount() const { return m_dwDropped; }
    // Bytes of the whole packets handled so far, and whether a packet is partly received.
    uint64_t GetHandledBytes() const { return m_nHandled; }
    bool IsReceivingPacket() const { return m_dwHeaderProgress > 0 || m_dwHeader > 0; }

private:
    void StartPacket(int queue);
    // One raw receive: -1 ends the loop (error set), 0 the peer closed (reason set), else bytes.
    int ReceiveStep(BYTE* buffer, DWORD length, int& error, std::string& reason, bool& dataArrived);

    bool m_bFilling = false;  // false: queue 0 receives new messages
    bool m_bSending = false;
    DWORD m_dwSendProgress = 0;
    DWORD m_dwHeader = 0;  // L while the header is read, then the body bytes still missing
    DWORD m_dwHeaderProgress = 0;
    LCASTR m_Queue[2];
    LCMemBlock m_SendBuf;
    LCMemBlock m_RecvBuf;

    // Message ends (string counts) of each queue, so that a packet takes whole messages only.
    std::vector<DWORD> m_Ends[2];
    int m_nSendingQueue = -1;
    DWORD m_dwSentStrings = 0;  // strings of the sending queue in the packet in flight
    BYTE m_Header[4] = {};
    DWORD m_dwDropped = 0;
    DWORD m_dwGeneration = 0;  // counts receive resets
    uint64_t m_nHandled = 0;
};
