// The templates of the handover question and of the notice window, and the placement both share:
// centred over the parent window, 100 pixels from its top, on top of other windows.
#pragma once

#include "platform/WinTypes.h"

class CDialogEx;

constexpr UINT IDD_TRY_MASTER = 140;
constexpr UINT IDD_INFO = 141;
constexpr UINT IDC_TRY_MASTER_TEXT = 1128;
constexpr UINT IDC_INFO_TEXT = 1129;

// Registers both templates (again: replaces them).
void PCRegisterHandoverDlgTemplates();
// Centres the dialog horizontally over its parent (the screen without one), 100 pixels from the
// top, keeps its size and puts it on top of other windows.
void PCPlaceOverParent(CDialogEx& dialog);
