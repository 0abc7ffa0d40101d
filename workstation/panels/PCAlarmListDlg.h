// The alarm list: a panel glued on top of the alarm strip that lists up to 100 unaccepted alarm
// messages, with the selection modes of its header and the accepting of the selected messages.
#pragma once

#include <string>

#include "ui/PCCommonDlg.h"
#include "workstation/alarms/PCAlarmListCtrl.h"

class PCAlarmMsgDlg;

// Selection modes, shown in the mode text.
enum : int {
    PCALARM_MODE_NONE = 0,
    PCALARM_MODE_FIRST = 1,
    PCALARM_MODE_FREE = 2,
    PCALARM_MODE_ALL = 3,
    PCALARM_MODE_SEGMENT = 4,
    PCALARM_MODE_STATE = 5,
};

constexpr int PCALARM_LIST_MAX = 100;

class PCAlarmListDlg : public PCCommonDlg {
public:
    explicit PCAlarmListDlg(PCAlarmMsgDlg* strip);
    ~PCAlarmListDlg() override;

    BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    void StartFadeIn() override;
    void StartFadeOut() override;
    // Undoes the dimming of a scheme highlight.
    void RestoreAppearance();
    // A scheme highlight under the list (screen rectangle; touching edges count): the list dims to
    // its resting alpha and lets the mouse through until the highlight ends. True when it dimmed.
    bool DimOver(const RECT& screen);
    void ShowItem(int index);
    // True when the selected items were removed (false: the operator said no).
    bool AcceptSelected();
    void AfterClick();
    // A header click on a column: all items, the same segment or the same state.
    void SelectByColumn(int column);
    void UpdateTotal();

    // The text of a selection mode.
    static const char* ModeText(int mode);
    // The confirmation asked before accepting n messages.
    static std::string ConfirmText(DWORD n);
    // Whether a header click on "Состояние" over the record r selects q.
    static bool SameState(const PCAlarmMsgData& r, const PCAlarmMsgData& q);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    PCAlarmListCtrl m_List;
    int m_nRequestedMode = -1;
    int m_nMode = PCALARM_MODE_NONE;
    UINT_PTR m_nHideTimer = 0;
    int m_nOutside = 0;
    UINT_PTR m_nSelTimer = 0;
    int m_nSelTicks = 0;
    bool m_bBulk = false;
    PCAlarmMsgDlg* m_pStrip;

protected:
    BOOL OnInitDialog() override;
    void InitLayout() override;

private:
    void OnHideTick();
    void OnSelectionTick();
    void ShowClicked(int item, int mode);
    void SetMode(int mode);
    // The strip's rectangle in the coordinates this window is placed in.
    bool StripRect(RECT& r) const;
    bool CursorInside() const;
};
