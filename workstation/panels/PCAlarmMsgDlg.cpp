/*
 * Shows the current alarm, runs the alarm sounds and the display hold, and owns the list above it.
 * A new alarm passes through AddAlarm, which sounds it, wakes the display and lists it; the list
 * then writes text and record back into the strip. Once the operator reacts by a click or by
 * accepting, UpdateSound replaces the looping alarm with a periodic reminder, or with silence when
 * no messages are left. A nonzero m_nReminderTimer is the shared sign that the alarm has been
 * noticed but messages remain.
 */
#include "workstation/panels/PCAlarmMsgDlg.h"

#include <QLabel>
#include <QWidget>

#include "foundation/LCFileName.h"
#include "platform/DisplayAwake.h"
#include "platform/PlatformFile.h"
#include "platform/Sound.h"
#include "platform/WindowTimer.h"
#include "resources/VeskResources.h"
#include "workstation/panels/PCPanelHost.h"
#include "workstation/panels/PCPanelTemplates.h"

namespace {
constexpr UINT_PTR kReminderTimer = 1;
constexpr UINT kReminderPeriod = 30000;
constexpr UINT kRightAcceptAlarms = 8;
}  // namespace

PCAlarmMsgDlg::PCAlarmMsgDlg() : LCDialog(IDD_ALARM_MSG) {}

PCAlarmMsgDlg::~PCAlarmMsgDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
    // Covers a strip whose window is already gone; if the hold was released before, this does
    // nothing.
    HoldDisplay(false);
}

BOOL PCAlarmMsgDlg::DestroyWindow()
{
    // The list goes first: it points at the strip.
    if (m_pAlarmList)
        m_pAlarmList->DestroyWindow();
    m_pAlarmList.reset();
    // The record belonged to an item of the list just destroyed.
    m_pCurrent = nullptr;
    if (m_nReminderTimer && GetSafeHwnd())
        KillTimer(GetSafeHwnd(), m_nReminderTimer);
    m_nReminderTimer = 0;
    HoldDisplay(false);
    return LCDialog::DestroyWindow();
}

BOOL PCAlarmMsgDlg::OnInitDialog()
{
    const BOOL result = LCDialog::OnInitDialog();
    m_bHoverSuppressed = 0;
    m_pCurrent = nullptr;
    m_MsgFont.CreateFont(32, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    m_BtnFont.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    if (CWndWidget* text = GetDlgItem(IDC_ALARM_TEXT)) {
        text->SetFont(m_MsgFont.GetQFont());
        if (QWidget* w = text->GetWidget()) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, QColor(240, 0, 0));
            w->setPalette(pal);
        }
    }
    if (CWndWidget* button = GetDlgItem(IDC_ALARM_ACCEPT))
        button->SetFont(m_BtnFont.GetQFont());
    // Without tracking Qt reports mouse moves only while a button is down, and hovering over the
    // strip would not open the list.
    if (QWidget* w = GetWidget())
        w->setMouseTracking(true);
    return result;
}

void PCAlarmMsgDlg::InitLayout()
{
    if (CWndWidget* text = GetDlgItem(IDC_ALARM_TEXT))
        AddControl(LCWNDEX_SIZE_X | LCWNDEX_SIZE_Y, text->GetSafeHwnd());
    if (CWndWidget* button = GetDlgItem(IDC_ALARM_ACCEPT))
        AddControl(LCWNDEX_MOVE_X | LCWNDEX_SIZE_Y, button->GetSafeHwnd());
    LCDialog::InitLayout();
}

std::string PCAlarmMsgDlg::SoundPath(UINT id) const
{
    LCFileName name;
    name.SetFromResource(m_pHost ? m_pHost->GetPanelAppFolder() : std::string(), id);
    name.Normalize();
    return PlatformNativePath(name.GetPath());
}

// Zero also when the list or its window does not exist, so a positive count proves that
// m_pAlarmList is set; OnHighlightEnded relies on this.
int PCAlarmMsgDlg::GetAlarmCount() const
{
    return m_pAlarmList && m_pAlarmList->m_List.GetSafeHwnd() ? m_pAlarmList->m_List.GetItemCount() : 0;
}

void PCAlarmMsgDlg::SetMessageText(const char* text)
{
    if (CWndWidget* w = GetDlgItem(IDC_ALARM_TEXT))
        w->SetWindowText(text);
}

std::string PCAlarmMsgDlg::GetMessageText() const
{
    const CWndWidget* w = GetDlgItem(IDC_ALARM_TEXT);
    return w ? w->GetWindowText() : std::string();
}

void PCAlarmMsgDlg::EnableAccept(bool enable)
{
    if (CWndWidget* w = GetDlgItem(IDC_ALARM_ACCEPT))
        w->EnableWindow(enable ? TRUE : FALSE);
}

void PCAlarmMsgDlg::HoldDisplay(bool hold)
{
    // Only changes reach the service, so holds and releases stay paired however often this is
    // called.
    if (hold == m_bDisplayHeld)
        return;
    m_bDisplayHeld = hold;
    GetDisplayAwakeService().HoldScreenSaver(hold);
}

void PCAlarmMsgDlg::AddAlarm(const PCAlarmMsgData& rec)
{
    // This first call only creates the list; fading in is left to a later call, when the strip has
    // a text.
    if (!m_pAlarmList)
        ShowAlarmList();
    // Sound and display come before the limit check, so an alarm that finds 100 rows is still
    // heard though it is not listed.
    PlayAlarm();
    DisplayAwakeService& display = GetDisplayAwakeService();
    display.KeepDisplayOn();
    if (display.IsScreenSaverRunning())
        display.CloseScreenSaver();
    if (!m_pAlarmList || !m_pAlarmList->m_List.GetSafeHwnd() || GetAlarmCount() >= PCALARM_LIST_MAX)
        return;
    const int index = rec.AddToListCtrl(m_pAlarmList->m_List);
    HoldDisplay(true);
    if (index == 0) {
        m_pAlarmList->ShowItem(0);
        // A first message brings the list back, also after every earlier one was accepted and
        // the list faded out; the strip shows the message by now.
        ShowAlarmList();
    }
    m_pAlarmList->UpdateTotal();
}

// After a reaction the reminder is cancelled and the loop starts afresh. Otherwise SND_NOSTOP
// leaves a sound that is already playing alone, so a burst of alarms does not keep restarting the
// loop. SND_NODEFAULT keeps a missing file silent instead of playing the system sound.
void PCAlarmMsgDlg::PlayAlarm()
{
    const std::string path = SoundPath(IDS_PATH_ALARM_SOUND);
    if (m_nReminderTimer) {
        KillTimer(GetSafeHwnd(), m_nReminderTimer);
        m_nReminderTimer = 0;
        PlaySoundA(nullptr, nullptr, 0);
        PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_LOOP | SND_FILENAME | SND_NODEFAULT);
    } else {
        PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_LOOP | SND_NOSTOP | SND_FILENAME | SND_NODEFAULT);
    }
}

void PCAlarmMsgDlg::UpdateSound()
{
    // No reminder timer means the alarm loop may still be playing. With the timer running, a
    // reminder in progress is allowed to finish unless the list is empty.
    if (!m_nReminderTimer)
        PlaySoundA(nullptr, nullptr, 0);
    if (GetAlarmCount() == 0) {
        if (m_nReminderTimer) {
            KillTimer(GetSafeHwnd(), m_nReminderTimer);
            m_nReminderTimer = 0;
        }
        PlaySoundA(nullptr, nullptr, 0);
        HoldDisplay(false);
    } else if (!m_nReminderTimer && GetSafeHwnd()) {
        // A timer already running is not set again, so further clicks do not postpone the next
        // reminder.
        m_nReminderTimer = SetTimer(GetSafeHwnd(), kReminderTimer, kReminderPeriod, nullptr);
    }
}

void PCAlarmMsgDlg::ShowAlarmList()
{
    if (m_pAlarmList) {
        // An empty text means there is no current message, and the list stays hidden. AddAlarm
        // therefore calls ShowItem(0) before coming here.
        if (!GetMessageText().empty() && m_pAlarmList->GetSafeHwnd()) {
            m_pAlarmList->StartFadeIn();
            if (QWidget* w = m_pAlarmList->GetWidget())
                w->raise();
        }
        return;
    }
    auto list = std::make_unique<PCAlarmListDlg>(this);
    // A sibling of the strip in the frame's client area (or a window of its own beside a strip
    // that is one), placed on top of it.
    if (!list->Create(IDD_ALARM_LIST, m_pParentWnd))
        return;
    // Stored only after the window was created, so a failed attempt is repeated on the next call.
    m_pAlarmList = std::move(list);
}

void PCAlarmMsgDlg::ShowCurrentOnScheme(int mode)
{
    if (m_pCurrent && m_pHost)
        m_pHost->ShowSchemeObject(*m_pCurrent, mode);
    // If the list is dimmed once the host has been asked, hovering is switched off. Otherwise the
    // next mouse move over the strip would fade the list in again over the highlight.
    if (m_pAlarmList && m_pAlarmList->GetSafeHwnd() && m_pAlarmList->m_nMinAlpha == m_pAlarmList->m_nRestAlpha)
        m_bHoverSuppressed = 1;
}

void PCAlarmMsgDlg::OnHighlightEnded()
{
    m_bHoverSuppressed = 0;
    if (GetAlarmCount() > 0 && m_pAlarmList->GetSafeHwnd())
        m_pAlarmList->RestoreAppearance();
}

void PCAlarmMsgDlg::OnAccept()
{
    if (!m_pHost || !m_pHost->CheckPanelRight(kRightAcceptAlarms))
        return;
    // The button stays disabled while the confirmation is open. After a refusal the sound is left
    // as it was and the button comes back, since messages remain.
    EnableAccept(false);
    if (!m_pAlarmList || m_pAlarmList->AcceptSelected())
        UpdateSound();
    if (GetAlarmCount() > 0)
        EnableAccept(true);
    else if (m_pHost)
        m_pHost->ActivateMainWindow();
}

BOOL PCAlarmMsgDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ALARM_ACCEPT && HIWORD(wParam) == BN_CLICKED) {
        OnAccept();
        return TRUE;
    }
    return LCDialog::OnCommand(wParam, lParam);
}

BOOL PCAlarmMsgDlg::PreTranslateMessage(MSG* msg)
{
    const CWndWidget* button = GetDlgItem(IDC_ALARM_ACCEPT);
    // Messages for the accept button are left out, so pressing it does not also count as a click
    // on the strip. The others are still passed on to the base after handling.
    if (msg && (!button || msg->hwnd != button->GetSafeHwnd())) {
        switch (msg->message) {
        case WM_MOUSEMOVE:
            if (!m_bHoverSuppressed)
                ShowAlarmList();
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (GetAlarmCount() > 0)
                UpdateSound();
            ShowCurrentOnScheme(msg->message == WM_LBUTTONUP ? 2 : 1);
            break;
        default: break;
        }
    }
    return LCDialog::PreTranslateMessage(msg);
}

LRESULT PCAlarmMsgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kReminderTimer && m_nReminderTimer) {
        // SND_NOSTOP makes the reminder give way to a sound that is already playing.
        PlaySoundA(SoundPath(IDS_PATH_REMINDER_SOUND).c_str(), nullptr, SND_ASYNC | SND_NOSTOP | SND_FILENAME | SND_NODEFAULT);
        return 0;
    }
    if (message == WM_WINDOWPOSCHANGED) {
        // The list follows its strip wherever the strip goes.
        const LRESULT result = LCDialog::WindowProc(message, wParam, lParam);
        // Done after the base handling, so the strip's new place is known. The zeros don't matter:
        // PositionWindow works out the rectangle from the strip.
        if (m_pAlarmList && m_pAlarmList->GetSafeHwnd() && m_pAlarmList->IsWindowVisible())
            m_pAlarmList->PositionWindow(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        return result;
    }
    return LCDialog::WindowProc(message, wParam, lParam);
}
