// The control handover: who is regarded as the station in control, decided by priority on every
// handshake, recorded locally and announced to the neighbours with "SetMaster" (or a refusal with
// "DenyMaster"), flooded with the list of the stations the message has reached.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCASTR.h"
#include "foundation/LCDBTNamedValues.h"
#include "platform/WinTypes.h"
#include "workstation/network/SCNetIdentity.h"

class SCSocket;
class SCStationLinks;
struct SCNetSettings;

// What the handover shows and runs on the frame.
class SCHandoverSide {
public:
    virtual ~SCHandoverSide() = default;
    // The status pane's text ("Управление у станции %s").
    virtual void ShowMasterText(const std::string& text) { (void)text; }
    // The notice window with its text.
    virtual void ShowNotice(const std::string& text) { (void)text; }
    // Control arrived here: the handover time-out stops, 30 periods again.
    virtual void StopHandoverTimeout() {}
};

class SCHandover {
public:
    // Floods sent between two ticks (one a second). A handover in an installation of a handful of
    // stations floods once per station; more come only from a burst of handshakes or repeated
    // messages, each of which would go to every connection: those are held, the latest of each
    // word replacing the one held before, and go with the next tick.
    static constexpr unsigned kFloodsPerTick = 4;
    // Longest reached list taken from a message: more stations than an installation ever has. A
    // message with a longer list is dropped.
    static constexpr unsigned kMaxReached = 256;

    SCHandover(SCStationLinks& links, SCNetSettings& net, SCHandoverSide& side);

    // A peer's handshake announced the identity it regards as controlling.
    void DecideMaster(const SCNetIdentity& announced);
    void ApplyMaster(const SCNetIdentity& station);
    void SendSetMaster(const SCNetIdentity& station);
    void SendDenyMaster(const std::string& station);
    // Forwards a handover message whose reached list count is item p (from 1) to every connection
    // whose peer it has not reached yet, with this station and those peers added to the list.
    void FloodStationCommand(const std::vector<std::string>& message, size_t p);
    // Reads K at pos (0-based) and moves pos past the K names; false when the message is shorter.
    static bool ParseReachedList(size_t& pos, const std::vector<std::string>& message);
    // The count K of a reached list ("%u").
    static bool ScanCount(const std::string& text, unsigned& out);

    // A received "SetMaster" (the named station is recorded) or "DenyMaster", from its word on:
    // passed on to the stations it has not reached.
    void OnFlood(const std::vector<std::string>& message, bool setMaster);

    // The operator refused a station's request: remembered for the refusal hold time.
    void Refuse(const std::string& station);
    // Every second: remaining seconds down by one; an entry at 0 goes.
    void AgeRefused();
    // Every second: the refused stations age, the floods held go out, the flood count starts again.
    void Tick();
    // Floods held for the next tick.
    size_t GetHeldCount() const { return m_Held.size(); }
    // Station name -> remaining seconds.
    LCDBTNamedValues& GetRefused() { return m_Refused; }

private:
    struct Held {
        std::vector<std::string> message;
        size_t p;
    };
    // FloodStationCommand within the flood count; past it the message is held.
    void Flood(const std::vector<std::string>& message, size_t p);

    SCStationLinks& m_Links;
    SCNetSettings& m_Net;
    SCHandoverSide& m_Side;
    LCDBTNamedValues m_Refused;
    unsigned m_nFloods = 0;  // since the last tick
    std::vector<Held> m_Held;  // at most one per word, in the order held
};
