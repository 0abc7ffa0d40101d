// What the main frame's station links carry: the message handling and the control handover, with
// the frame's side of both (its segments, its status pane and notice, its handover time-out).
#pragma once

#include "workstation/network/SCHandover.h"
#include "workstation/network/SCStationMessages.h"

class CMainFrame;

// The frame's segments as the station messages see them.
class WSFrameSegmentSide : public SCSegmentSide, public SCHandoverSide {
public:
    explicit WSFrameSegmentSide(CMainFrame& frame) : m_Frame(frame) {}
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override;
    bool SetMirrorState(const std::string& name, DWORD state) override;
    void SwitchOwnSegment(const std::string& name, bool on) override;
    void LoadUncheckedSegments() override;
    void StopHandoverTimeout() override;

private:
    CMainFrame& m_Frame;
};

struct WSStationParts {
    WSStationParts(CMainFrame& frame, SCStationLinks& links, SCNetSettings& net)
        : side(frame), handover(links, net, side), messages(links, net, side, &handover)
    {
    }
    WSFrameSegmentSide side;
    SCHandover handover;
    SCStationMessages messages;
};
