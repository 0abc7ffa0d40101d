// The automatic sensitivity adjustment of the QX21 and QX22 detectors: the settings dialog (per
// segment the levels of the three temperature bands and whether its channel is adjusted) and the
// engine behind it. The dialog lives as a hidden window from the frame's start: every minute while
// it is hidden it reads the two levels and the temperature of each detector in turn, and then writes
// the level of the current band into each enabled channel whose level differs, one write every
// 500 ms, logging each write to the archive. One read and one write command serve every detector.
#pragma once

#include <deque>
#include <string>

#include "bus/devices/SCPTPIP_Adjust.h"
#include "devicedlg/SCDeviceDlgHost.h"
#include "devicedlg/adjust/SCAdjustDBT.h"
#include "foundation/LCHWNDMessages.h"
#include "foundation/LCWndTimer.h"
#include "ui/CDialogEx.h"
#include "ui/LCDBTableCtrl.h"
#include "ui/LCEditEx.h"

class LCPTPIP;
class LCPTPIPCommand;
class LCPTPIPDevice;

class PCAdjustDlg : public CDialogEx {
    DECLARE_DYNAMIC(PCAdjustDlg)
public:
    enum : UINT { IDD = 143, IdChange = 1579, IdList = 1580, IdL1 = 1581, IdL2 = 1582, IdL3 = 1583 };
    enum : UINT {
        MsgRead = 0x2400,
        MsgWrite = 0x2401,
        MsgSelection = 0x401,
        MsgPollNext = 0x402,
        MsgLoadWarning = 0x403,  // a damaged table's warning, shown once the start is over
    };
    enum : UINT_PTR { TimerPoll = 1, TimerWrite = 2 };
    static constexpr UINT kPollPeriod = 60000;
    static constexpr UINT kWritePeriod = 500;
    static constexpr const char* kCaption = "Настройка управления чувствительностью";

    // A level to write into one channel of a detector.
    struct LevelWrite {
        LCPTPIPDevice* device = nullptr;
        BYTE chanel = 0;
        BYTE level = 0;
    };

    PCAdjustDlg();
    ~PCAdjustDlg() override;

    // The frame (segments, archive, rights) and its bus (the detectors); both outlive the window.
    void SetHost(SCDeviceDlgHost* host) { m_pHost = host; }
    void SetBus(LCPTPIP* bus) { m_pBus = bus; }
    // Creates the hidden window, which starts the minute polling; false when it cannot be made.
    bool CreateHidden(CWndWidget* parent);
    // Shows the settings, for an operator holding right 3 only; false when refused or no window.
    bool ShowSettings();
    // Starts nothing more and asks the commands on the bus to abort; true once none is queued.
    bool AbortCommands();

    bool LoadTable();
    bool SaveTable();
    void BuildDefaultTable();
    void PollNextDevice();

    SCAdjustDBT& GetTable() { return m_Table; }
    LCDBTableCtrl& GetList() { return m_List; }
    const std::deque<LevelWrite>& GetWriteQueue() const { return m_Queue; }
    const LevelWrite& GetWriteInHand() const { return m_InHand; }
    SCPTPIP_Adjust_CmdRdPar& GetReadCommand() { return m_Read; }
    SCPTPIP_Adjust_CmdWrLevel& GetWriteCommand() { return m_Write; }
    LCWndTimer& GetPollTimer() { return m_PollTimer; }
    LCWndTimer& GetWriteTimer() { return m_WriteTimer; }
    int GetSelectedRow() const { return m_nSelected; }
    DWORD GetDeviceCursor() const { return m_nCursor; }
    // The path of "Adjust.tbl" in the installation.
    static std::string TablePath();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // "Закрыть" (IDOK), Esc and the close box alike ask whether to save.
    void OnOK() override { AskClose(); }
    void OnCancel() override { AskClose(); }
    void OnDestroy() override;

private:
    void OnShow(bool shown);
    void OnReadDone(WPARAM code, LCPTPIPCommand* command);
    void OnWriteDone(WPARAM code, LCPTPIPCommand* command);
    void OnWriteTimer();
    void OnSelectionChanged();
    void StoreEdits();
    void AskClose();
    void Enqueue(const LevelWrite& write);
    // Binds the command to the device and queues it with priority 2; false (the command unbound
    // again) when the device has no bus or the bus refuses it.
    bool Start(LCPTPIPCommand& command, LCPTPIPDevice* device);
    static bool IsAdjusted(const LCPTPIPDevice& device);
    // The name of the first segment on input k of the device, or null.
    const char* InputSegment(LCPTPIPDevice* device, LONG k);
    void Warn(const char* text);

    LCDBTableCtrl m_List;
    LCEditEx m_Edits[3];
    SCPTPIP_Adjust_CmdRdPar m_Read;
    LCHWNDMessage m_ReadSub;
    SCPTPIP_Adjust_CmdWrLevel m_Write;
    LCHWNDMessage m_WriteSub;
    LCWndTimer m_PollTimer;
    LCWndTimer m_WriteTimer;
    LevelWrite m_InHand;
    std::deque<LevelWrite> m_Queue;
    SCAdjustDBT m_Table;
    DWORD m_nCursor = 0;
    int m_nSelected = -1;

    SCDeviceDlgHost* m_pHost = nullptr;
    LCPTPIP* m_pBus = nullptr;
    bool m_bStopping = false;
    bool m_bQueueing = false;   // a refusal inside QueueCommand is handled by its caller
    std::string m_strWarning;   // waiting for MsgLoadWarning
};
