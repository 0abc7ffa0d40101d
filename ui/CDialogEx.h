// The dialog window (in place of the framework's dialog class): built from a registered template as
// a Qt dialog whose controls are window objects with their template ids; OK, Cancel, Enter, Esc and
// the close box arrive as WM_COMMAND IDOK / IDCANCEL; modal through the dialog's own event loop,
// modeless through Create.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "ui/CWndWidget.h"

struct DlgItem;
struct MSG;

constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD CBN_SELCHANGE = 1;

class CDialogEx : public CWndWidget {
    DECLARE_DYNAMIC(CDialogEx)
public:
    explicit CDialogEx(UINT templateId = 0, CWndWidget* parent = nullptr);
    ~CDialogEx() override;

    // Creates the dialog modeless (hidden until shown) from the template; false when the template is
    // unknown or the dialog exists.
    virtual BOOL Create(UINT templateId, CWndWidget* parent = nullptr);
    // Runs the dialog modal and returns the EndDialog result (-1 when it cannot be created).
    virtual INT_PTR DoModal();
    // Ends a modal dialog with the result; hides a modeless one.
    void EndDialog(int result);
    // Destroys the dialog window and its controls; the object may create it again.
    BOOL DestroyWindow() override;
    bool IsModal() const { return m_modal; }
    int GetModalResult() const { return m_result; }

    // The control of a template id, or null.
    CWndWidget* GetDlgItem(UINT id) const;
    // Moves a template control onto `control` (a member object of the dialog's own class).
    BOOL SubclassDlgItem(UINT id, CWndWidget* control);

    // Check states of the dialog's buttons (BM_SETCHECK / BM_GETCHECK to the control of the id):
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. No BN_CLICKED follows.
    void CheckDlgButton(UINT id, UINT check);
    UINT IsDlgButtonChecked(UINT id) const;
    // Checks the button `check` and clears every other button whose id lies in first .. last.
    void CheckRadioButton(UINT first, UINT last, UINT check);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Mouse messages of the dialog and its controls before they are handled; true swallows one.
    virtual BOOL PreTranslateMessage(MSG* msg);

    UINT m_nIDTemplate;

protected:
    virtual BOOL OnInitDialog();
    // Handles a command; true when handled. The default sends IDOK to OnOK and IDCANCEL to OnCancel.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnDestroy() {}

    CWndWidget* m_pParentWnd;

private:
    BOOL Build(UINT templateId, CWndWidget* parent, bool modal);
    void ConnectNotices(const DlgItem& item, QWidget* widget);
    friend class DialogMouseFilter;
    QObject* m_mouseFilter = nullptr;

    std::vector<std::unique_ptr<CWndWidget>> m_items;
    QPointer<QDialog> m_dialog;
    bool m_modal = false;
    bool m_inModalLoop = false;
    int m_result = 0;
};
