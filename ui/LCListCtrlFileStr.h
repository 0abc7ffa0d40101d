// A report list whose rows can be kept as a numbered set of small text files (one file per row, one
// line per column) with a running row number in one column; also the reader of such numbered sets.
#pragma once

#include <string>

#include "foundation/LCFileStr.h"
#include "ui/LCListCtrl.h"

class LCListCtrlFileStr : public LCListCtrl {
    DECLARE_DYNAMIC(LCListCtrlFileStr)
public:
    LCListCtrlFileStr() = default;

    // The row's column texts, one line each; a row beyond the items throws LCBoundException.
    void GetItemAsFileStr(LCFileStr& row, int item);
    // Appends a row from the lines; returns its index.
    int AddItem(const LCFileStr& row);
    int DeleteSelectedItemsAndSave();
    void SaveItemFiles();

    // The full item paths of the numbered set of a template path, in file order; false when its index
    // file does not exist.
    static bool LoadItemFileList(LCFileStr& out, const std::string& templatePath);

    virtual void OnInsertItem(const LCFileStr& row, int item);
    virtual void OnDeleteItem(const LCFileStr& row, int item);

    std::string m_strCountFile;
    std::string m_strPrefix;
    std::string m_strSuffix;
    int m_nNumberColumn = -1;

private:
    std::string Folder() const;
};
