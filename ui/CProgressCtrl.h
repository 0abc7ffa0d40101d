// The progress bar (in place of the common control) over a Qt progress bar: a range, a step and a
// position clamped into the range.
#pragma once

#include "ui/CWndWidget.h"

class QProgressBar;
class CDialogEx;

class CProgressCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    // Takes the place of the dialog's placeholder control of the id.
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QProgressBar* GetBar() const;

    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Returns the previous step.
    int SetStep(int step);
    // Returns the previous position.
    int SetPos(int pos);
    int GetPos() const;
    // Advances by the step (wrapping to the lower end past the upper, as the common control does).
    int StepIt();

private:
    void Bind(QProgressBar* bar);
    int m_nStep = 10;
};
