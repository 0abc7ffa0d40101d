// The alarm strip: the one-line panel at the bottom of the scheme window that shows the selected
// alarm message in large red letters, accepts it ("Принять сообщение", right 8), plays the alarm
// sounds and owns the alarm list above it.
#pragma once

#include <memory>
#include <string>

#include "ui/CFont.h"
#include "ui/LCDialog.h"
#include "workstation/alarms/PCAlarmMsgData.h"
#include "workstation/panels/PCAlarmListDlg.h"

class PCPanelHost;

class PCAlarmMsgDlg : public LCDialog {
public:
    PCAlarmMsgDlg();
    ~PCAlarmMsgDlg() override;

    // A new alarm: listed (up to 100), the alarm sound looped, the display woken.
    void AddAlarm(const PCAlarmMsgData& rec);
    void PlayAlarm();
    // After the operator reacted: the alarm loop ends; with messages left the reminder runs.
    void UpdateSound();
    void ShowAlarmList();
    void ShowCurrentOnScheme(int mode);
    void OnAccept();
    // The frame's scheme highlight ended: hovering shows the list again, its dimming is undone.
    void OnHighlightEnded();

    void SetMessageText(const char* text);
    std::string GetMessageText() const;
    void EnableAccept(bool enable);
    PCAlarmListDlg* GetAlarmList() const { return m_pAlarmList.get(); }
    int GetAlarmCount() const;

    BOOL DestroyWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT_PTR m_nReminderTimer = 0;
    BYTE m_bHoverSuppressed = 0;
    std::unique_ptr<PCAlarmListDlg> m_pAlarmList;
    const PCAlarmMsgData* m_pCurrent = nullptr;  // owned by its list item
    CFont m_MsgFont;
    CFont m_BtnFont;
    PCPanelHost* m_pHost = nullptr;

protected:
    BOOL OnInitDialog() override;
    void InitLayout() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::string SoundPath(UINT id) const;
    // The display's screen saver is held off while messages stand.
    void HoldDisplay(bool hold);
    bool m_bDisplayHeld = false;
};
