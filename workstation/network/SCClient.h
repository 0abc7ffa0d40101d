// An outgoing station connection: one per station whose segments this station shows. It connects,
// is supervised every 20 s (closed after 40 s without incoming data) and reconnects every 20 s.
#pragma once

#include <string>

#include "workstation/network/SCOwningList.h"
#include "workstation/network/SCSocket.h"

class SCClient : public SCSocket {
public:
    static constexpr UINT kSupervisionPeriods = 20;  // of 1000 ms

    SCClient(SCStationLinks* owner, const std::string& host);

    // A new connect attempt to (host, port), from the station address when one is set. An attempt
    // under way gives false with the last error WSAEWOULDBLOCK; no event is written.
    bool Reconnect();
    // Connects to the stored address of the last connection (0x2404 to the frame).
    bool ConnectStored();
    // The timer's 20 periods are complete.
    void Supervise();

    void OnConnect(int error) override;
    void OnClose(int error) override;
    void CloseWithReason(const char* reason) override;
    void OnDataReceived() override;
    void OnPacketReceived(const LCASTR& strings) override;

    std::string m_strHost;  // exactly as the segment table writes it
    bool m_bConnected = false;
    bool m_bDataSeen = false;
    int m_nLastError = 0;
    std::string m_strStoredAddress;  // address of the last connection; empty: none

private:
    bool ConnectTo(const std::string& host);
};

// The outgoing connections in creation order.
class SCClients : public SCOwningList<SCClient> {
public:
    // Index of the connection whose host equals the text byte-wise, or -1.
    int FindByHost(const std::string& host) const;
};
