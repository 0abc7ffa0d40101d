// What the station links need of the main frame, which implements this: the window their timers
// run on, the archive, the segment list, the station's network settings, and the hooks through
// which packets and connection events reach the frame's message handling.
#pragma once

#include <string>

#include "foundation/LCASTR.h"
#include "platform/Window.h"

class LCPTPIPSegments;
class SCClient;
class SCSrvClient;
struct SCNetSettings;

class SCStationHost {
public:
    virtual ~SCStationHost() = default;

    // The frame window: link timers (their ids in workstation/WSFrameTimerIds.h) are set on it and its
    // WM_TIMER handler passes every id to SCStationLinks::OnTimer; 0x2403 is posted to it.
    virtual CWnd* GetLinkWindow() = 0;
    // An archive event of kind 7 (station link) with the current time.
    virtual void PostStationEvent(const std::string& source, const std::string& message) = 0;
    virtual LCPTPIPSegments* GetSegments() = 0;
    virtual SCNetSettings& GetNetSettings() = 0;

    // An outgoing connection is up: the handshake goes out here.
    virtual void OnStationClientConnected(SCClient& client) { (void)client; }
    // An outgoing connection closed after it was up: its segments fall to the lost state here.
    virtual void OnStationClientLost(SCClient& client) { (void)client; }
    // A packet's strings from an outgoing (client) or an accepted (server) connection.
    virtual void OnStationClientPacket(SCClient& client, const LCASTR& strings) { (void)client; (void)strings; }
    virtual void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) { (void)client; (void)strings; }
    // A connection to the station of that name closed: its dial-up link is restarted.
    virtual void RestartDialUpLink(const std::string& station) { (void)station; }
    // After every connection event, so that remote segments show their link state.
    virtual void RefreshActiveView() {}
};
