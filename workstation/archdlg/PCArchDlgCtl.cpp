/*
 * Sets up table-backed lists, reads typed page numbers and collects or prints selected rows for
 * the archive dialogs; it keeps no state of its own.
 */
#include "workstation/archdlg/PCArchDlgCtl.h"

#include "ui/CDialogEx.h"
#include "ui/LCDBTableCtrl.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchPrintout.h"

void PCSubclassTableList(LCDBTableCtrl& list, CDialogEx* dlg, UINT id, DWORD exStyle)
{
    list.SubclassDlgItem(id, dlg);
    list.ModifyListStyle(0, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    list.InternalInit();
    list.SetExtendedStyle(exStyle);
}

DWORD PCParsePageNumber(const std::string& text)
{
    size_t i = 0, end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (i == end)
        return 0;
    unsigned long long n = 0;
    for (size_t k = i; k < end; ++k) {
        // A sign or a blank between digits also counts as invalid: "1 2" gives 0.
        if (text[k] < '0' || text[k] > '9')
            return 0;
        n = n * 10 + static_cast<unsigned>(text[k] - '0');
        // Limiting n after each digit keeps the next n * 10 + 9 within 64 bits however long the
        // text is; 4294967296 gives 4294967295.
        if (n > 0xFFFFFFFFull)
            n = 0xFFFFFFFFull;
    }
    return static_cast<DWORD>(n);
}

std::vector<DWORD> PCSelectedItems(const LCListCtrl& list)
{
    std::vector<DWORD> items;
    // The search looks after the given item, so -1 lets row 0 be found.
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
        items.push_back(static_cast<DWORD>(i));
    return items;
}

void PCPrintSelected(LCDBTableCtrl& list, PCArchPrintout& printout, HWND owner)
{
    if (!PCArchCheckRight(PC_RIGHT_PRINT_ARCHIVE) || !list.GetData())
        return;
    printout.Print(PCArchPrintout::FormatRecords(*list.GetData(), PCSelectedItems(list)), owner);
    list.SetFocus();
}
