// Controls that have no template kind of their own (the date-time picker, the progress bar) stand in
// the template as a plain widget; the control takes that placeholder's place and geometry.
#pragma once

#include "platform/WinTypes.h"

class QWidget;
class CDialogEx;
class CWndWidget;

// Puts the widget where the dialog's template control of the id lies (same parent, rectangle,
// enabled state) and deletes the placeholder; the widget is then bound to the control object.
// False (the widget deleted) when the dialog has no such control.
BOOL CtlReplacePlaceholder(CDialogEx* dialog, UINT id, CWndWidget* control, QWidget* widget);
