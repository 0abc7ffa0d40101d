// The main frame: the run-time root of the workstation. Its constructor loads the installation
// (ports, devices, segments, output channels, the modem table), builds the long-lived objects and
// owns them; its window is full-screen with the status bar of the port counters; closing it is the
// orderly shutdown (right 2, confirmation, station links closed, busy ports waited for, archive
// threads stopped, power-off where the account and the settings allow it).
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevices.h"
#include "devicedlg/SCDeviceDlgHost.h"
#include "foundation/LCHWNDMessages.h"
#include "foundation/LCWndTimer.h"
#include "foundation/LCWorkstationSettings.h"
#include "ui/CControlBar.h"
#include "ui/CMDIFrameWnd.h"
#include "workstation/WSAdjustDlg.h"
#include "workstation/WSFrameParts.h"
#include "workstation/alarms/PCAlarmMsgData.h"
#include "workstation/archive/SCArch.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationHost.h"
#include "workstation/modem/WSModemManager.h"
#include "workstation/panels/PCPanelHost.h"

class CVESKSysView;
class PCAlarmMsgDlg;
class SCStationLinks;
class SCStationMessages;
class SCHandover;
struct WSStationParts;
class LCPTPIPSegment;
class LCPTPIPLoadReport;
class WSDeviceArrivalWatch;

// The frame is the device dialogs' host (an interface only: the workstation does not link them) and
// the side panels' host.
class CMainFrame : public CMDIFrameWnd, public SCStationHost, public WSModemFrame, public SCDeviceDlgHost, public PCPanelHost {
    DECLARE_DYNAMIC(CMainFrame)
public:
    static constexpr UINT kMsgBusEvent = 0x2400;
    static constexpr UINT kMsgPollDone = 0x2401;
    static constexpr UINT kMsgChanelState = 0x2402;
    static constexpr UINT kMsgLinkFailed = 0x2403;
    static constexpr UINT kMsgLinkConnect = 0x2404;
    static constexpr UINT kMsgModemText = 0x2405;
    static constexpr UINT kMsgConverter = 0x2406;
    static constexpr UINT kMsgCurrentUser = 0x2407;
    static constexpr int kTimerCount = 7;

    // Loads everything; raises an int code (1: the modem table failed) or lets a loader's error pass.
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate() override;
    void OnClose() override;
    // The close as confirmed by the operator: the disarmed list saved, then the window goes at once or
    // once the busy ports have stopped.
    void CloseConfirmed();
    // The same without the right and the question, for a stop signal; nothing while a close waits.
    void CloseOnStopSignal();
    // True when the window may go now; false while busy ports are stopping.
    bool PrepareClose();
    BOOL DestroyWindow() override;
    void OnTimer(UINT_PTR id) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    // On the application's activation the active scheme view is redrawn in full at once.
    void OnActivateApp(BOOL active, DWORD threadId) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnBusEvent(WPARAM wParam);
    LRESULT OnPortConverterEvent(WPARAM notice, LPARAM portText);
    void ResetStatusText();
    void UpdatePortPanes() override;
    // Queues an archive event with the current operator's name and arms the writer's wake-up.
    void PostArchiveEvent(int kind, time_t when, const std::string& source, const std::string& message) override;
    CVESKSysView* GetActiveSysView() const;

    LCPTPIP& GetBus() { return m_Bus; }
    SCArch* GetArchive() { return m_pArchive.get(); }
    LCPTPIPDevices& GetRemoteDevices() { return m_RemoteDevices; }
    SCStationLinks* GetLinks() const { return m_pLinks.get(); }
    const LCWorkstationSettings& GetSettings() const { return m_Settings; }
    CStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CToolBar& GetToolBar() { return m_wndToolBar; }
    LCWndTimer& GetTimer(int number) { return m_Timers[number - 1]; }
    WSDeviceDlg* GetDeviceDlg(size_t index) const { return m_DeviceDlgs[index].get(); }
    // The automatic sensitivity adjustment (null when the program registered none).
    WSAdjustDlg* GetAdjustDlg() const { return m_pAdjustDlg.get(); }
    bool IsClosePending() const { return m_bClosePending; }
    bool IsPositionLocked() const { return m_bPositionLock; }

    // Live segment states: poll decoding (MainFrmDecode.cpp), segment states and operator control
    // (MainFrmSegments.cpp).
    LRESULT OnBusCommandDone(WPARAM code, LPARAM command);
    LRESULT OnSegmentStateChanged(WPARAM code, LPARAM chanel);
    void SetChannelState(const PCAlarmMsgData& rec, bool manual, DWORD state);
    void ToggleChannelState(const PCAlarmMsgData& rec);
    void SetChannelOnOff(const PCAlarmMsgData& rec, const std::string& command);
    bool IsManualControlAllowed(const PCAlarmMsgData& rec);
    void OnSegmentClick();
    void OpenDevicePanel();
    void SelectSegment(int index, bool showText);
    int GetSelectedSegment() const { return m_nSelectedSegment; }
    int FillSegmentMsgData(int index, PCAlarmMsgData& rec);
    int FindChannelSegments(const PCAlarmMsgData& rec, std::vector<int>* list);
    void ShowSchemeObject(const PCAlarmMsgData& rec, int mode) override;
    void PostArchiveEvent(const SCArchMsgData& msg);
    void RefreshAllSegmentStates();
    // A right checked from the bus completion pass is answered at once; its refusal box is posted.
    bool CheckSegmentRight(int right);
    // False for an unknown name; in mode "C" inputs and outputs, otherwise the local segments.
    bool IsSegmentOperable(const std::string& name);
    void SetNetMode(DWORD mode) { m_Net.modeFlags = mode; }
    // Seams of the later parts: the station links take the forwarded changes and commands.
    using StationSetSink = std::function<void(const std::string& packet, const PCAlarmMsgData& rec, const std::string& command)>;
    using StationChangeSink = std::function<void(const PCAlarmMsgData& rec)>;
    void SetStationSinks(StationSetSink set, StationChangeSink change);
    void ForwardSegmentStateSet(const PCAlarmMsgData& rec, const std::string& command);
    void ForwardSegmentStateChange(const PCAlarmMsgData& rec);
    // The alarm strip of the active document (null without one); alarms go to it while it is a window.
    PCAlarmMsgDlg* GetAlarmMsgDlg() const;
    void AddAlarm(const PCAlarmMsgData& rec);
    // The side panels' host (MainFrmPanels.cpp).
    std::string GetPanelAppFolder() override;
    bool CheckPanelRight(int right) override;
    PCSchemeBase* GetActiveScheme() override;
    void ActivateMainWindow() override;
    const QFont* GetPanelFont() override;
    static constexpr UINT kMsgRightRefused = 0x2408;
    static constexpr UINT kMsgUncheckedError = 0x2409;  // the disarmed list's load error, shown after the pass

    // The modem links: their timers and results come to this window.
    CWnd* GetModemWnd() override { return this; }
    WSModemManager& GetModemManager() { return m_Modems; }

    // Replaces the modem links' own load of the modem table (tests); it raises an int code on failure.
    using ModemTableLoader = std::function<void(const std::string& path)>;
    static void SetModemTableLoader(ModemTableLoader loader);

    // The station links' host (MainFrmNet.cpp).
    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override;
    LCPTPIPSegments* GetSegments() override { return &m_Bus.GetSegments(); }
    SCNetSettings& GetNetSettings() override { return m_Net; }
    void OnStationClientConnected(SCClient& client) override;
    void OnStationClientLost(SCClient& client) override;
    void OnStationClientPacket(SCClient& client, const LCASTR& strings) override;
    void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) override;
    // A station connection closed: the dial-up link of that station is restarted.
    void RestartDialUpLink(const std::string& station) override;
    // The station messages and the handover; null before the links exist and after they are gone.
    SCStationMessages* GetStationMessages() const;
    SCHandover* GetHandover() const;
    WSStationParts* GetStationParts() const { return m_pStation.get(); }
    // The segment-state path calls these: a segment's state changed (reported to its subscribers),
    // the operator switches a remote segment ("On"/"Off", asked of the station serving it).
    void ForwardSegmentStateChange(const std::string& name);
    void ForwardSegmentStateSet(const std::string& name, const char* onOff);
    // The operator switches the segment here: another station's request held for it is dropped, so
    // that it does not undo the operator's newer action.
    void OnOperatorSwitch(const std::string& name);
    // That accepted connection (null: any) is attached and subscribed to the segment (case ignored).
    bool IsSegmentSubscribed(const std::string& name, const SCSrvClient* client) const;
    // A remote segment whose station's outgoing connection exists and is not connected.
    bool IsRemoteSegmentOffline(const std::string& name);
    // Asks the operator whether the station may take control (modeless, 30 s until it may).
    bool AskForControl(const SCNetIdentity& station);

    // Disarmed segments, device arrival and the device dialogs (MainFrmSettings.cpp,
    // MainFrmDialogs.cpp).
    // Applies "Unchecked.tbl" once per process; called at every poll completion.
    void LoadUncheckedSegments();
    // Writes the disarmed local inputs (none: the file is deleted); called by the close.
    void SaveUncheckedSegments();
    void ShowUncheckedError();
    bool IsUncheckedLoaded() const { return m_bUncheckedLoaded; }
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);
    // Opens the panel of the record's device type on the rectangle and asks every other open
    // panel to close; false when no dialog serves the type or its window could not be made.
    bool OpenDevicePanelFor(const SCDevSegmentRecord& record, CWndWidget* parent, int x, int y, int cx, int cy);
    std::vector<DWORD> FindChannelSegments(const LCPTPIPDevice* device, LONG kind, LONG index) override;
    LONG FillSegmentRecord(DWORD segment, SCDevSegmentRecord& record) override;
    void PostArchiveEvent(const SCDevSegmentRecord& record, DWORD kind) override;
    bool CheckRight(DWORD right) override;
    const QFont* GetDialogFont() override;
    int64_t Now() override;
    bool IsSchemeViewPanningOrZooming() override;

private:
    void QueueArchiveMsg(SCArchMsgData& msg);
    // Timers 4 (output relays), 5 (per second) and 6 (handover) stop once no port is busy.
    void StopCloseTimers();
    // True once no device dialog has a command queued.
    bool AbortDialogCommands();
    void StartArrivalWatch();
    // The widths of the status bar's port panes: each wide enough for its port's widest figure.
    void SizePortPanes();
    // A segment served by this station (it has a serial number or names no remote host).
    static bool IsLocalSegment(const LCPTPIPSegment& seg);
    // The first segment of the name when it is a local input, else null.
    static const LCPTPIPSegment* FindLocalInput(const LCPTPIPSegments& segments, const std::string& name);
    bool m_bUncheckedLoaded = false;
    bool m_bStoppedBySignal = false;
    // The list was applied (or found missing or damaged and put aside): only then is it saved.
    bool m_bUncheckedApplied = false;
    // Names of the list that this run does not apply (a local input without a channel, or no local
    // input at all): saved again as read.
    std::vector<std::string> m_UncheckedKept;
    std::string m_strUncheckedError;  // waiting to be shown after the completion pass
    bool m_bDialogsAborting = false;
    std::unique_ptr<WSDeviceArrivalWatch> m_pArrivalWatch;

private:
    void CreateStationLinks();
    void StartStationLinks();
    void DestroyStationLinks();
    // Timer 6: this station claims control.
    void OnHandoverTimeout();
    void SubscribeChanels();
    void SubscribePolls();
    // Tells the operator once what the loading could not read and what it costs (segments without a
    // channel, ports left out), with one archive entry each.
    void ReportLoadProblems(const LCPTPIPLoadReport& report);
    // Names to the open load report the scheme file's records of names that no segment has.
    void ReportSchemeRecordsWithoutSegment();
    void BindRemoteSegments();
    void UnsubscribeAll();
    void PerSecondWork();
    // Timer 7: one step of the scheme object highlight.
    void StepHighlight();
    void OnDestroy();
    void PowerOffIfAsked();
    void RaiseInputEvent(LCPTPIPDevice* device, DWORD input, const char* word, bool highlight);
    // The end of a scheme highlight (timer 7): the alarm strip and its list come back.
    void OnHighlightEnded();

    // 1: the seven timers.
    std::array<LCWndTimer, kTimerCount> m_Timers;
    // 2: the bars.
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    // 3: subscriptions.
    LCHWNDMessages m_ChanelSubs;
    LCHWNDMessage m_PollRec;
    LCHWNDMessage m_UserRec;
    LCHWNDMessage m_PortRec;
    // 4: flags.
    bool m_bPositionLock = false;
    bool m_bClosePending = false;
    int m_nSelectedSegment = -1;
    // 5, 6: the bus and the remote stations' devices.
    LCPTPIP m_Bus;
    LCPTPIPDevices m_RemoteDevices;
    // 7: the event archive, opened with the frame.
    std::unique_ptr<SCArch> m_pArchive;
    // 8: the station links: the outgoing connections and the listener with the accepted ones.
    std::unique_ptr<SCStationLinks> m_pLinks;
    std::unique_ptr<WSStationParts> m_pStation;  // what the links carry (MainFrmNet.cpp)
    // 11, 12: the own and the controlling station's identities and the network settings.
    SCNetSettings m_Net;
    LCWorkstationSettings m_Settings;
    // 9, 14: the device dialogs, one place per class (empty until its dialog exists).
    std::array<std::unique_ptr<WSDeviceDlg>, kDeviceDlgCount> m_DeviceDlgs;
    // 10: the automatic-adjustment dialog; its hidden window runs from the frame's start.
    std::unique_ptr<WSAdjustDlg> m_pAdjustDlg;
    // Live segment states: the depth of the bus completion pass, the seams.
    int m_nBusPass = 0;
    StationSetSink m_StationSet;
    StationChangeSink m_StationChange;
    // 13: the modem links with their logon account; deleted first, each joining its worker.
    WSModemManager m_Modems;
};
