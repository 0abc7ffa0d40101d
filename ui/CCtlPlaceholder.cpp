#include "ui/CCtlPlaceholder.h"

#include <QWidget>

#include "ui/CDialogEx.h"

BOOL CtlReplacePlaceholder(CDialogEx* dialog, UINT id, CWndWidget* control, QWidget* widget)
{
    if (!dialog || !control || !widget || !dialog->SubclassDlgItem(id, control)) {
        delete widget;
        return FALSE;
    }
    QWidget* placeholder = control->Detach();
    widget->setParent(placeholder->parentWidget());
    widget->setGeometry(placeholder->geometry());
    widget->setEnabled(placeholder->isEnabled());
    // isHidden tells whether the placeholder itself was hidden; isVisible would also be false
    // merely because the dialog is not shown yet.
    widget->setVisible(!placeholder->isHidden());
    widget->setMouseTracking(true);
    delete placeholder;
    if (!control->Attach(widget, id, false)) {
        delete widget;
        return FALSE;
    }
    return TRUE;
}
