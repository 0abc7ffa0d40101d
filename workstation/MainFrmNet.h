// What the main frame's station links carry: the message handling and the control handover, with
// the frame's side of both (its segments, its status pane and notice, its handover time-out).
#pragma once

#include "workstation/PCInfoDlg.h"
#include "workstation/PCTryMasterDlg.h"
#include "workstation/network/SCHandover.h"
#include "workstation/network/SCStationMessages.h"

class CMainFrame;

// The frame's segments as the station messages see them.
class WSFrameSegmentSide : public SCSegmentSide, public SCHandoverSide {
public:
    WSFrameSegmentSide(CMainFrame& frame, PCInfoDlg& notice) : m_Frame(frame), m_Notice(notice) {}
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override;
    bool SetMirrorState(const std::string& name, DWORD state, bool reported) override;
    void SwitchOwnSegment(const std::string& name, bool on) override;
    void LoadUncheckedSegments() override;
    void ShowMasterText(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void StopHandoverTimeout() override;

private:
    CMainFrame& m_Frame;
    PCInfoDlg& m_Notice;
};

struct WSStationParts {
    WSStationParts(CMainFrame& frame, SCStationLinks& links, SCNetSettings& net)
        : side(frame, notice), handover(links, net, side), messages(links, net, side, &handover), question(handover)
    {
    }
    PCInfoDlg notice;  // the notice window, hidden while nothing is to be said
    WSFrameSegmentSide side;
    SCHandover handover;
    SCStationMessages messages;
    PCTryMasterDlg question;  // another station asks for control
};
