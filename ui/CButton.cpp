/*
 * Converts a Qt button's check state to and from the BST_ values in two free functions, which need
 * no CButton, so CDialogEx can use them on a button held by a plain window object. The class
 * passes its own methods and the BM_ messages on to them.
 */
#include "ui/CButton.h"

#include <QAbstractButton>
#include <QCheckBox>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CButton, CWndWidget)

int ButtonCheckOf(const QAbstractButton* button)
{
    if (!button || !button->isCheckable())
        return BST_UNCHECKED;
    if (const auto* box = qobject_cast<const QCheckBox*>(button); box && box->checkState() == Qt::PartiallyChecked)
        return BST_INDETERMINATE;
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void SetButtonCheckOf(QAbstractButton* button, int check)
{
    if (!button || !button->isCheckable())
        return;
    // The box stays tri-state after BST_INDETERMINATE, so later clicks also step through the
    // partial state.
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        if (check == BST_INDETERMINATE)
            box->setTristate(true);
        box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked
                           : check == BST_UNCHECKED   ? Qt::Unchecked
                                                      : Qt::Checked);
        return;
    }
    // Two-state buttons have no partial look: BST_INDETERMINATE checks them.
    button->setChecked(check != BST_UNCHECKED);
}

CButton::CButton() = default;
CButton::~CButton() = default;

QAbstractButton* CButton::GetButton() const { return qobject_cast<QAbstractButton*>(GetWidget()); }

BOOL CButton::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    // The widget is attached to this object by now, so one that is no button must be let go before
    // failing.
    if (!GetButton()) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    return TRUE;
}

int CButton::GetCheck() const { return ButtonCheckOf(GetButton()); }

void CButton::SetCheck(int check) { SetButtonCheckOf(GetButton(), check); }

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK: return GetCheck();
    case BM_SETCHECK: SetCheck(static_cast<int>(wParam)); return 0;
    default: return CWndWidget::WindowProc(message, wParam, lParam);
    }
}
