// The date-time picker (in place of the common control) over a Qt date-time edit: times are seconds
// since 1970-01-01 UTC shown in local time, an allowed range, a display format, and a user's change
// told to the parent as WM_NOTIFY with DTN_DATETIMECHANGE (changes made by the program are not told).
#pragma once

#include "ui/CWndWidget.h"

class QDateTimeEdit;
class QObject;
class CDialogEx;

constexpr UINT DTN_DATETIMECHANGE = 0u - 759u;

class CDateTimeCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;
    ~CDateTimeCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    // Takes the place of the dialog's placeholder control of the id.
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QDateTimeEdit* GetEdit() const;

    // The display format in the picker's own notation ("HH:mm  d MMMM yyyy"); CP1251.
    BOOL SetFormat(const char* format);
    // The allowed range; the value is moved into it.
    BOOL SetRange(LONGLONG first, LONGLONG last);
    void GetRange(LONGLONG& first, LONGLONG& last) const;
    // The value, clamped into the range.
    BOOL SetTime(LONGLONG t);
    LONGLONG GetTime() const;

protected:
    void OnWidgetGone() override;

private:
    void Bind(QDateTimeEdit* edit);
    void OnUserChange();

    QObject* m_signals = nullptr;
    bool m_bSetting = false;
};
