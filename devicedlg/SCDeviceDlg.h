// The base of every device dialog (the device panel): a modeless dialog bound to one segment's
// channel, created on first use from its template and destroyed when the panel closes, with a
// position lock the main frame sets once it has placed it, refresh and close deferred while the
// dialog is not idle, the channel choice with its segment lookup, the analog graph set-up and the
// archive logging of operator adjustments. The main frame is reached through SCDeviceDlgHost.
#pragma once

#include <string>

#include "devicedlg/SCDeviceDlgHost.h"
#include "ui/CDialogEx.h"

class LCStaticGraph;

constexpr UINT SC_CLOSE = 0xF060;

class SCDeviceDlg : public CDialogEx {
    DECLARE_DYNAMIC(SCDeviceDlg)
public:
    enum : DWORD { PendingNone = 0, PendingRefresh = 1, PendingClose = 2 };
    // A close asked for later (by the frame, or when a deferred close may go ahead); wParam is the
    // opening it was asked for, so that a request still queued when the panel is opened again is dropped.
    static constexpr UINT MsgCloseRequest = WM_APP + 0x40;

    // Control ids every device dialog template carries.
    enum : UINT {
        IdSegmentName = 1079,
        IdDeviceNumber = 1080,
        IdChanel = 1081,
        IdAction = 1082,
        IdActionState = 1083,
        IdChanelState = 1084,
        IdDeviceState = 1085,
        IdCommandsPerSec = 1603,
        IdErrorsPerSec = 1604,
    };

    explicit SCDeviceDlg(UINT templateId);
    ~SCDeviceDlg() override;

    virtual bool IsBusDialog() const { return false; }
    virtual WORD GetTemplateID() const = 0;
    virtual const char* GetDeviceTypeName() const = 0;
    virtual bool IsIdle() { return true; }
    virtual void InitControls() {}
    // The base refresh: when idle the title becomes the device's type name; otherwise the refresh is
    // marked pending and runs again once a command has left its queue.
    virtual void Refresh();
    virtual void Unbind() {}

    // The frame this dialog reports to; null: none (no channel choice, no logging).
    void SetHost(SCDeviceDlgHost* host) { m_pHost = host; }
    SCDeviceDlgHost* GetHost() const { return m_pHost; }

    bool IsForDeviceType(const char* typeName) const;
    // Posts MsgCloseRequest for the present opening.
    void PostCloseRequest();
    // Takes the record (unless it is the dialog's own) and creates the hidden window once; 1 when
    // it already exists, else the creation result.
    BOOL SetSegmentAndCreate(const SCDevSegmentRecord& record, CWndWidget* parent);
    // Selects a channel of the record's kind; true when the selection changed. A channel the
    // device does not have is refused with a warning box.
    bool SelectChannel(LONG index);
    // Logs an operator adjustment for every segment bound to the device and the selected channel.
    void LogAction(const char* text);
    void SetupAnalogGraph(LCStaticGraph& graph, int samplesPerSecond, int lower, int upper);
    void ResetAnalogGraph(const char* caption, LCStaticGraph& graph);

    // The frame sets it after placing the dialog; while set the window neither moves nor resizes.
    void SetPositionLock(bool lock) { m_bPositionLock = lock; }
    bool IsPositionLocked() const { return m_bPositionLock; }
    bool IsCreated() const { return m_bCreated; }
    DWORD GetPendingAction() const { return m_dwPending; }
    const SCDevSegmentRecord& GetRecord() const { return m_Record; }
    SCDevSegmentRecord& GetRecord() { return m_Record; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Sets a control's text (CP1251); nothing when the control does not exist.
    void SetItemText(UINT id, const char* text);
    std::string GetItemText(UINT id) const;
    // The window object of a control of the template (GetDlgItem), also when a member has taken it over.
    CWndWidget* FindItem(UINT id) const;

    static constexpr const char* kNoSegment = "<Канал не связан с участком>";

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    // Enter does nothing and Esc closes, as the close box does: the panel has no OK or Cancel.
    void OnOK() override {}
    void OnCancel() override { OnClose(); }
    virtual void OnClose();

    bool m_bPositionLock = false;
    bool m_bCreated = false;
    DWORD m_dwOpening = 0;  // counts SetSegmentAndCreate calls
    DWORD m_dwPending = PendingNone;
    SCDevSegmentRecord m_Record;
    const QFont* m_pFont = nullptr;
    SCDeviceDlgHost* m_pHost = nullptr;
};
