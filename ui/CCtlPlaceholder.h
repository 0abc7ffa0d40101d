// Controls that have no template kind of their own (the date-time picker, the progress bar) stand in
// the template as a plain widget; the control takes that placeholder's place and geometry.
#pragma once

#include "ui/CWndWidget.h"

class CDialogEx;

// Puts the widget where the dialog's template control of the id lies (same parent, rectangle,
// enabled state) and deletes the placeholder; the widget is then bound to the control object.
// False (the widget deleted) when the dialog has no such control.
BOOL CtlReplacePlaceholder(CDialogEx* dialog, UINT id, CWndWidget* control, QWidget* widget);

// Creates the control's own widget as a child of the parent at the rectangle (the control owns
// it); null when the control already has a window.
template <class W>
W* CtlCreateOwned(CWndWidget* control, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* w = new W(parent ? parent->GetWidget() : nullptr);
    w->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    if (!control->Attach(w, id, true)) {
        delete w;
        return nullptr;
    }
    return w;
}
