/*
 * Supplies the run-time class data of LCComboEd, based on LCEdit.
 */
#include "ui/LCComboEd.h"

IMPLEMENT_DYNAMIC(LCComboEd, LCEdit)
