// The single-line edit control (in place of the framework's edit) over a Qt line edit: text, limit,
// selection, read-only state, and every typed character offered to PreTranslateMessage as WM_CHAR
// (CP1251) before the edit takes it; the hook may swallow it or change it.
#pragma once

#include <string>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

class QLineEdit;
class QKeyEvent;
class CDialogEx;
class CEditKeyFilter;

constexpr DWORD ES_READONLY = 0x0800;

class CEdit : public CWndWidget {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit();
    ~CEdit() override;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    // Binds to a line edit made elsewhere (the edit part of a combo box).
    BOOL SubclassWidget(QWidget* widget, UINT id = 0);
    QLineEdit* GetLineEdit() const;

    void SetLimitText(UINT max);
    UINT GetLimitText() const;
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const char* text);
    BOOL SetReadOnly(BOOL readOnly = TRUE);

    // A queued message before it reaches the control; TRUE swallows it.
    virtual BOOL PreTranslateMessage(MSG* msg);

protected:
    void OnWidgetGone() override;

private:
    friend class CEditKeyFilter;
    void Bind(QLineEdit* edit);
    // The typed text after the hook; true when the key event is to be swallowed.
    bool FilterKey(QKeyEvent* event);

    CEditKeyFilter* m_keys = nullptr;
    bool m_injecting = false;
};
