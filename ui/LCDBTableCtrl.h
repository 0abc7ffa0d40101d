// An owner-data report list that shows an LCDBTable without copying it: one item per record, one
// column per field (or a row number), texts made when shown; optional fields of the table drive the
// row selection, a check box, an image and the row colours.
#pragma once

#include <string>

#include "foundation/LCCollectCSE.h"
#include "foundation/LCDBTable.h"
#include "ui/LCListCtrl.h"

// Column sources that are not field indexes.
constexpr DWORD LCDBCTRL_SRC_PLAIN = 0xFFFFFFFF;   // -1
constexpr DWORD LCDBCTRL_SRC_INDEX = 0xFFFFFFFE;   // -2: record index from 0
constexpr DWORD LCDBCTRL_SRC_NUMBER = 0xFFFFFFFD;  // -3: record number from 1

// wParam of the cell-text message: the parent may store a text (the string bounds it).
struct LCDBTableCtrlCellText {
    int record;
    int column;
    std::string text;
};

// wParam of the state-changing and state-changed messages (state 1 box empty, 2 ticked).
struct LCDBTableCtrlStateChange {
    int record;
    int oldState;
    int newState;
};

class LCDBTableCtrl : public LCListCtrl {
    DECLARE_DYNAMIC(LCDBTableCtrl)
public:
    LCDBTableCtrl();
    ~LCDBTableCtrl() override;

    // Binds the table (not owned): its set-control hook, then OnSetData; the owner adds the columns
    // and refreshes.
    void SetData(LCDBTable* table);
    bool UnSetData();
    LCDBTable* GetData() const { return m_pTable; }

    bool AddCol(const char* caption, DWORD useDesc, DWORD source, int format, int width, bool atFront,
                int order = -1);
    bool AddCol(const char* fieldName, DWORD useDesc, const char* caption = nullptr, bool atFront = false);
    bool InsCol(DWORD source);
    bool DelCol(DWORD index, DWORD count);
    bool DelAllCols();
    DWORD GetColSource(DWORD column) const;
    bool IsColBound(DWORD column) const;
    DWORD GetColCount() const { return m_Cols.m_nRecords; }

    bool SetStateField(const char* fieldName);

    void Refresh(bool restoreSelection);
    virtual void RefreshData();
    void RefreshAndShowLast(bool showLast);
    void RefreshAndShowItem(int item);
    bool UpdateSelCtrlFromSelField();

    // Asks the parent for a cell's text; true when it gave one.
    bool SendCellTextMsg(int record, int column, std::string& text);

    int DeleteItems(int first, int count) override;
    void OnGetDispInfo(LVITEMA* item) override;
    void ChangeStateSelection(int from, int to, bool selected) override;
    bool GetItemText(int item, int subItem, std::string& text) override;
    using LCListCtrl::GetItemText;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnHeaderDblClick(int column, bool divider, int button) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Cell readings of the optional fields.
    static bool ReadFlag(const LCDBCell& cell);
    static int ReadStateIndex(const LCDBCell& cell);
    static int ReadInt(const LCDBCell& cell);
    static void WriteFlag(LCDBCell cell, bool flag);
    static void WriteStateIndex(LCDBCell cell, int index);

    UINT m_nTextMsg = 0;
    UINT m_nStateChangingMsg = 0;
    UINT m_nStateChangedMsg = 0;
    LCDBTable m_Cols;
    LCDBTable* m_pTable = nullptr;
    DWORD m_dwSelField = LCDB_NOT_FOUND;
    DWORD m_dwStateField = LCDB_NOT_FOUND;
    DWORD m_dwImageField = LCDB_NOT_FOUND;
    DWORD m_dwColorField = LCDB_NOT_FOUND;
    LCAColor m_TextColors;
    LCAColor m_BackColors;

protected:
    virtual void OnUnSetData() {}
    virtual void OnSetData() {}

private:
    bool InsertCol(DWORD index, const char* caption, DWORD useDesc, DWORD source, int format, int width,
                   int order);
    void ResetUnbound();
    bool IsSourceShown(DWORD field) const;
    void OnStateIconClick(int item);
    LRESULT RowColors(NMLVCUSTOMDRAW* cd);
};
