// The check state of the buttons a binding drives (the button check API of the dialog layer, on a
// button whether or not a CButton has taken it over): one radio button of a group checked, or none
// when the value has no button. Setting it sends no BN_CLICKED.
#pragma once

class CWndWidget;

bool SCDevIsChecked(const CWndWidget* button);
void SCDevSetChecked(CWndWidget* button, bool checked);
