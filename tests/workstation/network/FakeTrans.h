// A transport over scripted bytes: what a peer sends is queued in chunks (each receive call takes at
// most one chunk, or one byte in byte mode), what is sent is collected; the send side may be made to
// take only so many bytes before it would block.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/SocketError.h"
#include "workstation/network/SCCmdTrans.h"

std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);
std::vector<std::string> Words(const LCASTR& strings);

class FakeTrans : public SCCmdTrans {
public:
    void Feed(const std::string& bytes) { m_In.push_back(bytes); }
    void EndOfStream() { m_bEnd = true; }

    void SendQueued() override
    {
        std::string reason;
        if (!SendPending(reason))
            m_Closed.push_back(reason);
    }
    int RawSend(const BYTE* data, DWORD length, int* error) override
    {
        if (m_nError) {
            *error = m_nError;
            return -1;
        }
        DWORD n = length;
        if (m_nRoom >= 0)
            n = std::min<DWORD>(n, static_cast<DWORD>(m_nRoom));
        if (n == 0) {
            *error = WSAEWOULDBLOCK;
            return -1;
        }
        if (m_nRoom >= 0)
            m_nRoom -= static_cast<int>(n);
        m_Out.append(reinterpret_cast<const char*>(data), n);
        return static_cast<int>(n);
    }
    int RawReceive(BYTE* buffer, DWORD length, int* error) override
    {
        *error = 0;
        if (m_In.empty()) {
            if (m_bEnd)
                return 0;
            *error = WSAEWOULDBLOCK;
            return -1;
        }
        std::string& chunk = m_In.front();
        DWORD n = std::min<DWORD>(length, static_cast<DWORD>(chunk.size()));
        if (m_bByteMode)
            n = std::min<DWORD>(n, 1);
        chunk.copy(reinterpret_cast<char*>(buffer), n);
        chunk.erase(0, n);
        if (chunk.empty())
            m_In.pop_front();
        return static_cast<int>(n);
    }
    void OnPacketReceived(const LCASTR& strings) override { m_Packets.push_back(Words(strings)); }
    void OnSendQueueEmpty() override { ++m_nEmpty; }
    void OnBeforeSend() override { ++m_nBefore; }
    void OnDataReceived() override { ++m_nData; }
    void OnQueueOverflow(const std::string& reason) override { m_Closed.push_back(reason); }

    // Receives as the socket's readiness notice does; the reason of a failure is kept.
    bool Receive()
    {
        std::string reason;
        bool arrived = false;
        const bool ok = ReceivePacket(reason, arrived);
        if (!ok)
            m_Closed.push_back(reason);
        return ok;
    }

    std::deque<std::string> m_In;
    bool m_bEnd = false;
    bool m_bByteMode = false;
    int m_nRoom = -1;   // bytes the send side still takes; -1 any
    int m_nError = 0;   // a send error other than would-block
    std::string m_Out;
    std::vector<std::vector<std::string>> m_Packets;
    std::vector<std::string> m_Closed;
    int m_nEmpty = 0, m_nBefore = 0, m_nData = 0;
};
