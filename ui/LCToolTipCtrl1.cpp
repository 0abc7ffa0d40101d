/*
 * Defines the run-time class data of the plain tooltip control.
 */
#include "ui/LCToolTipCtrl1.h"

IMPLEMENT_DYNAMIC(LCToolTipCtrl1, CToolTipCtrl)
