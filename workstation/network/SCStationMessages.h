// What the station links carry: the handshake of a new outgoing connection, the dispatchers of the
// packets of both sides, the state reports of this station's segments to their subscribers, the
// switching requests for remote segments, and the reset of the mirrors when a connection is lost.
// The segments themselves are reached through SCSegmentSide, which the main frame implements.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/LCASTR.h"
#include "platform/WinTypes.h"
#include "workstation/network/SCRemoteSwitch.h"

class SCClient;
class SCSocket;
class SCSrvClient;
class SCStationLinks;
struct SCNetSettings;
class SCHandover;

// A segment as the message handling sees it.
struct SCSegmentInfo {
    LONG kind = -1;  // channel kind: 0 device, 1 input, 2 output
    LONG state = -1; // state index; -1 when the segment or its state is not available
    bool mirror = false;  // a segment of another station (device serial number 0, a remote host named)
};

class SCSegmentSide {
public:
    virtual ~SCSegmentSide() = default;
    // False when no segment has the name (byte-wise).
    virtual bool FindSegment(const std::string& name, SCSegmentInfo& info) = 0;
    // Sets a mirror segment's channel (row by its kind); false when the state has no entry in the
    // channel's state list. On an output whose mirror device has a serial number, a station's report
    // (reported) clears the time-out mark and sets the manual one first; the reset of a lost
    // connection clears the manual mark.
    virtual bool SetMirrorState(const std::string& name, DWORD state, bool reported) = 0;
    // Switches a segment of this station ("On": true) as the operator's switch does.
    virtual void SwitchOwnSegment(const std::string& name, bool on) = 0;
    // Before the first packet from an outgoing connection is handled.
    virtual void LoadUncheckedSegments() {}
};

class SCStationMessages : private SCRemoteSwitchSide {
public:
    SCStationMessages(SCStationLinks& links, SCNetSettings& net, SCSegmentSide& side, SCHandover* handover);
    ~SCStationMessages() override;
    SCStationMessages(const SCStationMessages&) = delete;
    SCStationMessages& operator=(const SCStationMessages&) = delete;

    // The class ("Alarm"/"Norm") and kind ("Dev"/"In"/"Out"/"") words of a report.
    static const char* ReportClass(LONG kind, LONG state);
    static const char* ReportKind(LONG kind);

    // The handshake: "HSQuestion" and one "AddSegment" per segment of the connection, one packet.
    void SendHandshake(SCClient& client);
    void OnServerPacket(SCSrvClient& client, const LCASTR& strings);
    void OnClientPacket(SCClient& client, const LCASTR& strings);
    // Every mirror the connection serves falls to state 0.
    void OnClientLost(SCClient& client);

    void SendSegmentStateChange(SCSrvClient& client, const std::string& name);
    // A segment's state changed: every subscriber gets the report.
    void ForwardSegmentStateChange(const std::string& name);
    void SendSegmentStateSet(const std::string& name, SCClient& client, const char* onOff);
    // The operator switches a remote segment: the request goes to the station serving it.
    void ForwardSegmentStateSet(const std::string& name, const char* onOff);
    // This station's operator switched the segment: what is held for it goes, and so does the row
    // its switching from outside still owes.
    void OnOwnSwitch(const std::string& name);
    // That connection (null: any accepted one) is attached and subscribed to the name (case ignored).
    bool IsSegmentSubscribed(const std::string& name, const SCSrvClient* client) const;

private:
    // Walks the packet's messages while the connection lives: each known word with all its items
    // goes to act; the handover words go to the handover; an incomplete message ends the walk.
    void Walk(const LCASTR& s, const std::function<bool()>& alive,
              const std::function<void(const std::string&, const std::vector<std::string>&)>& act);
    // A subscriber's request, paced per segment; an own segment's is archived within the budget of
    // the peer's address.
    void OnSegmentStateSet(SCSrvClient& client, const std::string& name, const std::string& onOff);
    // The pacing's side: a held request that falls due (within 10 s of its arrival) still passes
    // when its connection is attached and subscribed to the segment and, for a segment of this
    // station, mode "E" is set.
    bool MayCarryOut(const SCSwitchRequest& request) override;
    // An own segment's switch is archived before its effect: always for an address within the human
    // pace, within the budget of the peer's address beyond it; one left out is written when the segment's switching rests, if the segment's last row
    // names another state.
    void CarryOut(const SCSwitchRequest& request) override;
    // Counted for the summary row of the peer's address ("запросов не выполнено"), a held request
    // that went after 10 s among them.
    void NotCarriedOut(const SCSwitchRequest& request) override;
    void Rested(const std::string& name) override;
    static std::string SwitchMessage(const std::string& name, bool on);

    // What the archive says of an own segment's switching from outside.
    struct SwitchRows {
        int lastArchived = -1;  // 1 on, 0 off, -1 none yet
        bool owed = false;      // the last switch carried out was not archived
        bool owedOn = false;
        std::string owedSource;
    };

    SCStationLinks& m_Links;
    std::map<std::string, SwitchRows> m_SwitchRows;  // of own segments, by name
    SCNetSettings& m_Net;
    SCSegmentSide& m_Side;
    SCHandover* m_pHandover;
};
