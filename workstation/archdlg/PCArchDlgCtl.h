// Small helpers the archive dialogs share: the template lists, the page number typed by the
// operator, the selected records of a list, and the printout under right 7.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CDialogEx;
class LCListCtrl;
class LCDBTableCtrl;
class PCArchPrintout;

// Takes over the template's list as an owner-data report list with the extended styles.
void PCSubclassTableList(LCDBTableCtrl& list, CDialogEx* dlg, UINT id, DWORD exStyle);
// A decimal number (blanks around it allowed); anything else reads as 0; too large saturates.
DWORD PCParsePageNumber(const std::string& text);
// The selected items in list order.
std::vector<DWORD> PCSelectedItems(const LCListCtrl& list);
// The printout of the list's selected rows (the list's table holds the archive row fields), when
// the rights check grants right 7.
void PCPrintSelected(LCDBTableCtrl& list, PCArchPrintout& printout, HWND owner);
