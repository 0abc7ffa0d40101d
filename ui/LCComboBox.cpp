/*
 * Attaches m_Edit and m_List to the combo's own part widgets on demand, from OnCtlColor or the
 * drop-down notice, whichever comes first. ReleaseParts detaches them on WM_DESTROY and again from
 * the destructor, where the handle and widget tests make a repeat harmless.
 */
#include "ui/LCComboBox.h"

IMPLEMENT_DYNAMIC(LCComboBox, CComboBox)

LCComboBox::LCComboBox() : m_List(true) {}

LCComboBox::~LCComboBox()
{
    if (m_hWnd)
        DestroyWindow();
    ReleaseParts();
}

void LCComboBox::ReleaseParts()
{
    if (m_Edit.m_hWnd || m_Edit.GetWidget())
        m_Edit.Detach();
    if (m_List.m_hWnd || m_List.GetWidget())
        m_List.Detach();
}

BOOL LCComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The list is attached before the base class handles the drop-down, so its height limit is
    // already recorded.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN && !m_List.m_hWnd) {
        QWidget* list = nullptr;
        GetPartWidgets(nullptr, &list);
        if (list)
            m_List.SubclassWidget(list);
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}

void LCComboBox::OnCtlColor(int kind, QWidget* part)
{
    if (!part)
        return;
    if (kind == CTLCOLOR_EDIT && !m_Edit.m_hWnd)
        m_Edit.SubclassWidget(part);
    else if (kind == CTLCOLOR_LISTBOX && !m_List.m_hWnd)
        m_List.SubclassWidget(part);
}

LRESULT LCComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        ReleaseParts();
    return CComboBox::WindowProc(message, wParam, lParam);
}
