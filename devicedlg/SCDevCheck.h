// The check state of a dialog's buttons as the bindings use it: checking one radio button of a
// group, clearing every button of a binding when its value has none.
#pragma once

class CWndWidget;

bool SCDevIsChecked(const CWndWidget* button);
void SCDevSetChecked(CWndWidget* button, bool checked);
