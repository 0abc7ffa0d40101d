// The clock panel at the bottom right of the scheme window: the date in Russian words and the time
// with a blinking colon. Its one-second tick also refreshes the frame's port panes. It cannot be
// closed.
#pragma once

#include <string>

#include "platform/LocalClock.h"
#include "ui/CFont.h"
#include "ui/LCDialogAlphaBlend.h"

class PCPanelHost;

class PCCurrentDateTimeDlg : public LCDialogAlphaBlend {
public:
    PCCurrentDateTimeDlg();
    ~PCCurrentDateTimeDlg() override;

    // "Среда, 1 мая 2024 г."
    static std::string FormatDate(const SYSTEMTIME& st);
    // "9:05", or "9 05" without the colon.
    static std::string FormatTime(const SYSTEMTIME& st, bool colon);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CFont m_DateFont;
    CFont m_TimeFont;
    UINT_PTR m_nClockTimer = 0;
    BYTE m_bColon = 0;
    COLORREF m_crText = 0;
    PCPanelHost* m_pHost = nullptr;

protected:
    BOOL OnInitDialog() override;
    void InitLayout() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnClockTick();
};
