// The up-down control (in place of the framework's spin button): two arrow buttons that step a
// position within a range, faster the longer an arrow is held (the acceleration table), and, with a
// buddy edit, read the position from the buddy's text and write the new one back into it as a
// decimal integer. Writing the buddy's text tells the dialog EN_CHANGE of the buddy, as the edit
// does when its text is set; a range whose lower end is above the upper end steps the other way.
#pragma once

#include <vector>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

class QWidget;
class QObject;
class CDialogEx;

constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

// One row of the acceleration table: from `nSec` seconds of holding an arrow, `nInc` per step.
struct UDACCEL {
    UINT nSec;
    UINT nInc;
};

// The two-arrow widget a dialog template's spin control is made of.
QWidget* CreateSpinButtonWidget(QWidget* parent);

class CSpinButtonCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl();
    ~CSpinButtonCtrl() override;

    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);

    // UDM_SETBUDDY: the previous buddy (null when none).
    CWndWidget* SetBuddy(CWndWidget* buddy);
    CWndWidget* GetBuddy() const { return m_pBuddy; }
    // UDM_SETRANGE32 / UDM_GETRANGE32: the position is kept inside; the buddy is not rewritten.
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    // UDM_SETACCEL: the rows in the order of their seconds; an empty table steps by 1.
    BOOL SetAccel(const UDACCEL* accel, size_t count);
    const std::vector<UDACCEL>& GetAccel() const { return m_Accel; }
    int GetPos32() const;
    int SetPos32(int pos);

    // One step of an arrow held for `heldMs` (up: towards the upper end of the range). The arrows'
    // auto-repeat calls it; tests call it directly.
    void Step(bool up, UINT heldMs = 0);

protected:
    void OnWidgetGone() override;

private:
    void Bind();
    int Clamp(int pos) const;
    int Increment(UINT heldMs) const;

    CWndWidget* m_pBuddy = nullptr;
    int m_nLower = 100;  // the control's default range runs from 100 down to 0
    int m_nUpper = 0;
    int m_nPos = 0;
    std::vector<UDACCEL> m_Accel;
    QObject* m_signals = nullptr;
};
