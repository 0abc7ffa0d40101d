/*
 * Feeds an owner-data list from a bound LCDBTable and writes user changes back to it. m_Cols holds
 * one record per list column, so column inserts and deletions must change both in step.
 * OnGetDispInfo makes texts, images and states on request, while ChangeStateSelection and
 * OnStateIconClick carry selection and box clicks into the table. Call SetData before adding
 * columns, then Refresh so that the item count follows the table. UnSetData also clears the
 * optional fields, message numbers and colours, so they have to be set again after the next
 * binding.
 */
#include "ui/LCDBTableCtrl.h"

#include <QWidget>

#include "platform/Format.h"
#include "platform/MessageBox.h"

IMPLEMENT_DYNAMIC(LCDBTableCtrl, LCListCtrl)

namespace {
// These field indexes of m_Cols must match the order of the AddField calls in the constructor.
constexpr DWORD kColName = 0;
constexpr DWORD kColData = 1;

DWORD Kind(const LCDBCell& c) { return LCDBEffectiveType(c.GetType()); }
bool IsInteger(DWORD k)
{
    return k == LCDB_I8 || k == LCDB_U8 || k == LCDB_I32 || k == LCDB_U32 || k == LCDB_I64 || k == LCDB_U64;
}
}  // namespace

// Absent values and non-numeric types read as false. 64-bit values are tested whole, so
// 0x100000000 is true here although ReadInt returns 0 for it.
bool LCDBTableCtrl::ReadFlag(const LCDBCell& c)
{
    if (!c.IsValuePresent())
        return false;
    switch (Kind(c)) {
    case LCDB_BOOL: return c.GetValueAsBOOL();
    case LCDB_I8: return c.GetValueAsI8() != 0;
    case LCDB_U8: return c.GetValueAsU8() != 0;
    case LCDB_I32: return c.GetValueAsI32() != 0;
    case LCDB_U32: return c.GetValueAsU32() != 0;
    case LCDB_I64: return c.GetValueAsI64() != 0;
    case LCDB_U64: return c.GetValueAsU64() != 0;
    default: return false;
    }
}

// Absent values and other types give 0. An unsigned 0xFFFFFFFF becomes -1, which RowColors then
// rejects as a colour index.
int LCDBTableCtrl::ReadInt(const LCDBCell& c)
{
    if (!c.IsValuePresent())
        return 0;
    switch (Kind(c)) {
    case LCDB_BOOL: return c.GetValueAsBOOL() ? 1 : 0;
    case LCDB_I8: return c.GetValueAsI8();
    case LCDB_U8: return c.GetValueAsU8();
    case LCDB_I32: return c.GetValueAsI32();
    case LCDB_U32: return static_cast<int>(c.GetValueAsU32());
    // Only the low 32 bits are kept: 0x100000005 reads as 5.
    case LCDB_I64: return static_cast<int>(static_cast<DWORD>(c.GetValueAsI64()));
    case LCDB_U64: return static_cast<int>(static_cast<DWORD>(c.GetValueAsU64()));
    default: return 0;
    }
}

// Turns a cell into a state image index. A boolean gives 2 when true and 1 when false or absent,
// an integer gives its low four bits (18 becomes 2), and other types give 0, which means no state
// image.
int LCDBTableCtrl::ReadStateIndex(const LCDBCell& c)
{
    const DWORD k = Kind(c);
    if (k == LCDB_BOOL)
        return c.IsValuePresent() && c.GetValueAsBOOL() ? 2 : 1;
    if (IsInteger(k))
        return ReadInt(c) & 0xF;
    return 0;
}

// The cell is passed by value but refers to the table's field, so the setters change the record
// itself. Types other than boolean and integer are left untouched.
void LCDBTableCtrl::WriteFlag(LCDBCell c, bool flag)
{
    switch (Kind(c)) {
    case LCDB_BOOL: c.SetValueAsBOOL(flag); break;
    case LCDB_I8: c.SetValueAsI8(flag ? 1 : 0); break;
    case LCDB_U8: c.SetValueAsU8(flag ? 1 : 0); break;
    case LCDB_I32: c.SetValueAsI32(flag ? 1 : 0); break;
    case LCDB_U32: c.SetValueAsU32(flag ? 1 : 0); break;
    case LCDB_I64: c.SetValueAsI64(flag ? 1 : 0); break;
    case LCDB_U64: c.SetValueAsU64(flag ? 1 : 0); break;
    default: break;
    }
}

// Reverse of ReadStateIndex: a boolean field becomes true from index 2 upwards, and an integer
// field receives the low four bits, replacing its whole former value.
void LCDBTableCtrl::WriteStateIndex(LCDBCell c, int index)
{
    const DWORD k = Kind(c);
    if (k == LCDB_BOOL) {
        c.SetValueAsBOOL(index >= 2);
        return;
    }
    const int v = index & 0xF;
    switch (k) {
    case LCDB_I8: c.SetValueAsI8(static_cast<signed char>(v)); break;
    case LCDB_U8: c.SetValueAsU8(static_cast<BYTE>(v)); break;
    case LCDB_I32: c.SetValueAsI32(v); break;
    case LCDB_U32: c.SetValueAsU32(static_cast<DWORD>(v)); break;
    case LCDB_I64: c.SetValueAsI64(v); break;
    case LCDB_U64: c.SetValueAsU64(static_cast<ULONGLONG>(v)); break;
    default: break;
    }
}

LCDBTableCtrl::LCDBTableCtrl() : m_Cols(16, FALSE, TRUE)
{
    LCDBGuard("LCDBTableCtrl::LCDBTableCtrl()", [this] {
        m_Cols.InternalInit();
        m_Cols.AddField("Name", LCDB_SZ, "Заголовок");
        m_Cols.AddField("Data", LCDB_U32, "Источник данных");
    });
    ResetUnbound();
}

LCDBTableCtrl::~LCDBTableCtrl() = default;

// Returns to the unbound state and is shared by the constructor and UnSetData. DelElem is called
// only on arrays that hold something.
void LCDBTableCtrl::ResetUnbound()
{
    m_nTextMsg = m_nStateChangingMsg = m_nStateChangedMsg = 0;
    m_pTable = nullptr;
    m_dwSelField = m_dwStateField = m_dwImageField = m_dwColorField = LCDB_NOT_FOUND;
    if (m_TextColors.GetCount())
        m_TextColors.DelElem(0, m_TextColors.GetCount());
    if (m_BackColors.GetCount())
        m_BackColors.DelElem(0, m_BackColors.GetCount());
}

// The pointer is replaced without notifying a table bound earlier, so call UnSetData before
// switching tables. The table's hook runs before OnSetData, and a null table skips the hook but
// not OnSetData.
void LCDBTableCtrl::SetData(LCDBTable* table)
{
    m_pTable = table;
    if (table)
        table->OnSetCtrl(this);
    OnSetData();
}

// The steps run in order: the table is told first, then the items go, then the columns, and
// m_pTable is cleared last. With no table bound it succeeds at once, without calling OnUnSetData.
bool LCDBTableCtrl::UnSetData()
{
    if (!m_pTable)
        return true;
    m_pTable->OnUnSetCtrl(this);
    // When the list refuses to empty, the columns and the table pointer stay as they were.
    if (!SetItemCount(0))
        return false;
    RefreshSelCache();
    LCDBGuard("LCDBTableCtrl::UnSetData()", [this] { DelAllCols(); });
    ResetUnbound();
    OnUnSetData();
    return true;
}

// Adds the m_Cols record and the list column at the same index. An explicit caption wins;
// otherwise a source that is a field gives its description (bit 0 of useDesc) or else its name. A
// null caption needs a bound table. A negative order leaves the display position to the list.
bool LCDBTableCtrl::InsertCol(DWORD index, const char* caption, DWORD useDesc, DWORD source, int format, int width,
                              int order)
{
    std::string text;
    if (caption) {
        text = caption;
    } else if (source < m_pTable->m_nFields) {
        const char* desc = (useDesc & 1) ? m_pTable->GetFieldDesc(source) : nullptr;
        const char* name = m_pTable->GetFieldName(source);
        text = desc ? desc : (name ? name : "");
    }
    m_Cols.InsRecord(index);
    m_Cols[index][kColName].SetValueAsSZ(text.c_str());
    m_Cols[index][kColData].SetValueAsU32(source);
    if (LCListCtrl::InsertColumn(static_cast<int>(index), text.c_str(), format, width, static_cast<int>(index)) < 0) {
        // Takes back the record just inserted, so that m_Cols keeps matching the list's columns.
        m_Cols.DelRecord(index);
        return false;
    }
    // The order array lists column indexes from left to right. With {0,1,2,3}, index 3 and order
    // 1, removing 3 leaves {0,1,2} and inserting it at position 1 gives {0,3,1,2}. An order of n
    // or more puts the column last.
    if (order >= 0) {
        const int n = GetHeaderItemCount();
        std::vector<int> cur(static_cast<size_t>(n));
        GetColumnOrderArray(cur.data(), n);
        // Move the column to the display position.
        std::vector<int> rest;
        for (int c : cur)
            if (c != static_cast<int>(index))
                rest.push_back(c);
        const int pos = order < n ? order : n - 1;
        rest.insert(rest.begin() + pos, static_cast<int>(index));
        SetColumnOrderArray(n, rest.data());
    }
    return true;
}

bool LCDBTableCtrl::AddCol(const char* caption, DWORD useDesc, DWORD source, int format, int width, bool atFront,
                           int order)
{
    if (!m_pTable)
        return false;
    // The column gets index 0, which shifts the other indexes up by one, but it is displayed last:
    // {0,1,2} becomes {1,2,0}. The order argument has no effect on this path.
    if (atFront) {
        if (!InsertCol(0, caption, useDesc, source, format, width, -1))
            return false;
        const int n = GetHeaderItemCount();
        std::vector<int> cur(static_cast<size_t>(n));
        GetColumnOrderArray(cur.data(), n);
        std::vector<int> rest;
        for (int c : cur)
            if (c != 0)
                rest.push_back(c);
        rest.push_back(0);
        SetColumnOrderArray(n, rest.data());
        return true;
    }
    return InsertCol(m_Cols.m_nRecords, caption, useDesc, source, format, width, order);
}

// Looks the field up by name and adds it with format 0 and width 10. An unknown name adds nothing
// and returns false.
bool LCDBTableCtrl::AddCol(const char* fieldName, DWORD useDesc, const char* caption, bool atFront)
{
    if (!m_pTable)
        return false;
    const DWORD field = LCDBGuard("LCDBTableCtrl::AddCol()", [&] { return m_pTable->FindField(fieldName); });
    if (field == LCDB_NOT_FOUND)
        return false;
    return AddCol(caption, useDesc, field, 0, 10, atFront, -1);
}

// The fixed caption means the source is not looked up for a title, so a row-number source works as
// well as a field index.
bool LCDBTableCtrl::InsCol(DWORD source)
{
    if (!m_pTable)
        return false;
    return LCDBGuard("LCDBTableCtrl::InsCol()",
                     [&] { return InsertCol(0, "№", 0, source, LVCFMT_RIGHT, 10, -1); });
}

// Deletes a run of columns from the list and then their records from m_Cols. An empty run succeeds
// for an index up to and including the column count.
bool LCDBTableCtrl::DelCol(DWORD index, DWORD count)
{
    return LCDBGuard("LCDBTableCtrl::DelCol()", [&] {
        const DWORD n = m_Cols.m_nRecords;
        if (count == 0)
            return index <= n;
        // Comparing by subtraction avoids overflow of index + count. With 5 columns, index 3 and
        // count 3, only 2 remain, so nothing is deleted.
        if (index >= n || n - index < count)
            return false;
        for (DWORD i = 0; i < count; ++i) {
            // The same index is used on each pass because the later columns move down after a
            // deletion.
            if (!DeleteColumn(static_cast<int>(index))) {
                // On a failure part way, the i columns already gone still lose their records,
                // which keeps both sides aligned.
                if (i)
                    m_Cols.DelRecord(index, i);
                return false;
            }
        }
        m_Cols.DelRecord(index, count);
        return true;
    });
}

bool LCDBTableCtrl::DelAllCols()
{
    return LCDBGuard("LCDBTableCtrl::DelAllCols()", [&] { return DelCol(0, m_Cols.m_nRecords); });
}

DWORD LCDBTableCtrl::GetColSource(DWORD column) const
{
    if (column >= m_Cols.m_nRecords)
        return LCDBCTRL_SRC_PLAIN;
    // The cast is needed because the table's indexing is not const; the cell is only read.
    return const_cast<LCDBTable&>(m_Cols)[column][kColData].GetValueAsU32();
}

bool LCDBTableCtrl::IsColBound(DWORD column) const
{
    // The special sources are the highest DWORD values, so this one comparison rejects them along
    // with a column out of range.
    return m_pTable && GetColSource(column) < m_pTable->m_nFields;
}

// A null name switches the state field off. An unknown name returns false and keeps the current
// field.
bool LCDBTableCtrl::SetStateField(const char* fieldName)
{
    if (!m_pTable)
        return false;
    DWORD field = LCDB_NOT_FOUND;
    if (fieldName)
        field = LCDBGuard("LCDBTableCtrl::SetStateField()", [&] { return m_pTable->FindField(fieldName); });
    if (field != LCDB_NOT_FOUND && field >= m_pTable->m_nFields)
        return false;
    if (fieldName && field == LCDB_NOT_FOUND)
        return false;
    m_dwStateField = field;
    return true;
}

// Matches the item count to the table and repaints. Pass false for restoreSelection when the
// list's selection is the newer side and must not be reloaded from the table.
void LCDBTableCtrl::Refresh(bool restoreSelection)
{
    if (!m_hWnd)
        return;
    SuspendRedraw();
    const int records = m_pTable ? static_cast<int>(m_pTable->m_nRecords) : 0;
    // The count is set only when it differs; changed cell values need just the repaint, since
    // texts are fetched when drawn.
    if (records != GetItemCount()) {
        SetItemCount(records);
        RefreshSelCache();
    }
    if (restoreSelection && m_dwSelField != LCDB_NOT_FOUND)
        UpdateSelCtrlFromSelField();
    Invalidate(FALSE);
    ResumeRedraw();
}

// The table's refresh hook runs first, so records it adds or removes are counted by the Refresh
// that follows.
void LCDBTableCtrl::RefreshData()
{
    if (m_pTable)
        m_pTable->OnCtrlRefresh(this);
    Refresh(true);
}

void LCDBTableCtrl::RefreshAndShowLast(bool showLast)
{
    SuspendRedraw();
    Refresh(true);
    // The item count is read after Refresh, so a record just appended is the one scrolled to.
    if (showLast && GetItemCount() > 0)
        EnsureVisible(GetItemCount() - 1, FALSE);
    AutoSizeColumns();
    ResumeRedraw();
}

void LCDBTableCtrl::RefreshAndShowItem(int item)
{
    SuspendRedraw();
    Refresh(true);
    if (item >= 0 && item < GetItemCount())
        EnsureVisible(item, FALSE);
    AutoSizeColumns();
    ResumeRedraw();
}

// Sets each row's selection from the flag in the selection field. While m_dwSelField is cleared,
// ChangeStateSelection returns at once; the field is put back on success and on a table exception.
bool LCDBTableCtrl::UpdateSelCtrlFromSelField()
{
    if (!m_pTable || m_dwSelField == LCDB_NOT_FOUND)
        return false;
    const DWORD field = m_dwSelField;
    m_dwSelField = LCDB_NOT_FOUND;  // the notices must not write back
    try {
        const DWORD n = m_pTable->m_nRecords;
        // Both counts bound the loop, since the table can hold more records than the list has
        // items until the next Refresh.
        for (DWORD r = 0; r < n && static_cast<int>(r) < GetItemCount(); ++r)
            SetItemState(static_cast<int>(r), ReadFlag((*m_pTable)[r][field]) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    } catch (LCDBTableException* e) {
        m_dwSelField = field;
        LCDBTableException::AddToStack(e, "LCDBTableCtrl::UpdateSelCtrlFromSelField()");
        throw;
    }
    m_dwSelField = field;
    return true;
}

// The request lives on the stack, which is enough because SendMessage returns only after the
// parent has handled it. The caller's text changes only when the parent answers nonzero.
bool LCDBTableCtrl::SendCellTextMsg(int record, int column, std::string& text)
{
    const HWND parent = GetParentHwnd();
    if (!m_nTextMsg || !parent)
        return false;
    LCDBTableCtrlCellText req{record, column, std::string()};
    if (!::SendMessage(parent, m_nTextMsg, reinterpret_cast<WPARAM>(&req), reinterpret_cast<LPARAM>(this)))
        return false;
    text = req.text;
    return true;
}

bool LCDBTableCtrl::GetItemText(int item, int subItem, std::string& text)
{
    if (!m_pTable || item < 0 || subItem < 0)
        return false;
    const DWORD source = GetColSource(static_cast<DWORD>(subItem));
    // Row-number and plain columns end here with false, which lets OnGetDispInfo try its other
    // sources.
    if (source >= m_pTable->m_nFields)
        return false;
    return m_pTable->GetCtrlItemText(static_cast<DWORD>(item), source, text);
}

void LCDBTableCtrl::OnGetDispInfo(LVITEMA* item)
{
    // Display requests never fail: a value that cannot be made is shown empty or 0.
    const bool valid = m_pTable && item->iItem >= 0 && static_cast<DWORD>(item->iItem) < m_pTable->m_nRecords;
    // A negative item wraps to a huge number here, but record is used only where valid holds.
    const DWORD record = static_cast<DWORD>(item->iItem);
    try {
        if (item->mask & LVIF_TEXT) {
            m_strText.clear();
            if (valid && item->iSubItem >= 0 && static_cast<DWORD>(item->iSubItem) < m_Cols.m_nRecords) {
                const DWORD source = GetColSource(static_cast<DWORD>(item->iSubItem));
                // The sources are tried in order: the table's own item text, the parent's answer,
                // then a row number or the field's viewed value. For record 0, the number source
                // shows 1 and the index source shows 0. A plain column has no further source.
                if (!GetItemText(item->iItem, item->iSubItem, m_strText) &&
                    !SendCellTextMsg(item->iItem, item->iSubItem, m_strText)) {
                    if (source == LCDBCTRL_SRC_NUMBER)
                        m_strText = StrFormat("%u", record + 1);
                    else if (source == LCDBCTRL_SRC_INDEX)
                        m_strText = StrFormat("%u", record);
                    else if (source < m_pTable->m_nFields &&
                             !m_pTable->ViewCellAsText(record, source, m_strText)) {
                        std::string t;
                        (*m_pTable)[record][source].ViewValueAsText(t);
                        m_strText = t;
                    }
                }
            }
            // The list gets a pointer into m_strText, so the text holds only until the next text
            // request overwrites this member.
            item->pszText = const_cast<char*>(m_strText.c_str());
        }
        if (item->mask & LVIF_IMAGE)
            item->iImage = valid && m_dwImageField != LCDB_NOT_FOUND ? ReadInt((*m_pTable)[record][m_dwImageField]) : 0;
        if (item->mask & LVIF_STATE) {
            // The state image index occupies bits 12 to 15 of the item state, so a ticked box,
            // index 2, becomes 0x2000.
            item->state = valid && m_dwStateField != LCDB_NOT_FOUND
                              ? static_cast<UINT>(ReadStateIndex((*m_pTable)[record][m_dwStateField])) << 12
                              : 0;
        }
    } catch (CException* e) {
        e->Delete();
        m_strText.clear();
        if (item->mask & LVIF_TEXT)
            item->pszText = const_cast<char*>(m_strText.c_str());
    }
}

// Copies a selection change of the rows from..to into the selection field. Rows past the last
// record are cut off, and a table error is reported here instead of reaching the list's
// notification code.
void LCDBTableCtrl::ChangeStateSelection(int from, int to, bool selected)
{
    if (!m_pTable || m_dwSelField == LCDB_NOT_FOUND)
        return;
    try {
        const int last = static_cast<int>(m_pTable->m_nRecords) - 1;
        if (from > last)
            return;
        if (to > last)
            to = last;
        // Clearing the whole list visits only the cached span from m_nFirstSel to m_nLastSel,
        // which spares writing every record of a large table. With no cached selection nothing is
        // written.
        if (!selected && from == 0 && to == last) {
            if (m_nSelCount != 0)
                for (int r = m_nFirstSel; r >= 0 && r <= m_nLastSel && r <= last; ++r)
                    WriteFlag((*m_pTable)[static_cast<DWORD>(r)][m_dwSelField], false);
        } else {
            for (int r = from; r <= to; ++r)
                WriteFlag((*m_pTable)[static_cast<DWORD>(r)][m_dwSelField], selected);
        }
        // A repaint is needed only if the changed field is visible as a column, state or image.
        // The selection is not reloaded, as it has just come from the list.
        if (IsSourceShown(m_dwSelField) || m_dwSelField == m_dwStateField || m_dwSelField == m_dwImageField)
            Refresh(false);
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, "LCDBTableCtrl::ChangeStateSelection()");
        e->ReportError(MB_OK | MB_ICONERROR);
        e->Delete();
    }
}

bool LCDBTableCtrl::IsSourceShown(DWORD field) const
{
    for (DWORD c = 0; c < m_Cols.m_nRecords; ++c)
        if (GetColSource(c) == field)
            return true;
    return false;
}

// Removes list items together with their records and returns how many went. Without owner data or
// a table, the base class does the work.
int LCDBTableCtrl::DeleteItems(int first, int count)
{
    if (!(GetListStyle() & LVS_OWNERDATA) || !m_pTable)
        return LCListCtrl::DeleteItems(first, count);
    int deleted = 0;
    SuspendRedraw();
    try {
        int index = first;
        // A deletion brings the next item to the same index, and a refusal steps past the item.
        // From 2 with count 3, if the second item is refused, the index goes 2, 2, 3 and the
        // result is 2.
        for (int tries = 0; tries < count && index < GetItemCount(); ++tries) {
            if (DeleteItem(index)) {
                m_pTable->DelRecord(static_cast<DWORD>(index));
                ++deleted;
            } else {
                ++index;
            }
        }
    } catch (LCDBTableException* e) {
        // Redrawing is resumed before the exception leaves, or the list would stay frozen.
        ResumeRedraw();
        LCDBTableException::AddToStack(e, "LCDBTableCtrl::DeleteItems()");
        throw;
    } catch (...) {
        ResumeRedraw();
        throw;
    }
    ResumeRedraw();
    return deleted;
}

// Toggles a record's check state, with the parent asked before and told after. It needs the
// check-box style, a state field and an item within the table.
void LCDBTableCtrl::OnStateIconClick(int item)
{
    if (!(GetExtendedStyle() & LVS_EX_CHECKBOXES) || !m_pTable || m_dwStateField == LCDB_NOT_FOUND || item < 0 ||
        static_cast<DWORD>(item) >= m_pTable->m_nRecords)
        return;
    LCDBCell cell = (*m_pTable)[static_cast<DWORD>(item)][m_dwStateField];
    const int old = ReadStateIndex(cell);
    // State 1 proposes 2, any other nonzero state proposes 1, and 0 stays 0 unless the parent
    // picks another.
    LCDBTableCtrlStateChange change{item, old, old == 0 ? 0 : old == 1 ? 2 : 1};
    const HWND parent = GetParentHwnd();
    if (m_nStateChangingMsg && parent)
        ::SendMessage(parent, m_nStateChangingMsg, reinterpret_cast<WPARAM>(&change), reinterpret_cast<LPARAM>(this));
    // The parent may have edited newState in the request; setting it back to the old state cancels
    // the click.
    if (change.newState == old)
        return;
    WriteStateIndex(cell, change.newState);
    // The selection is reloaded only when the same field drives both the box and the selection.
    Refresh(m_dwStateField == m_dwSelField);
    // The parent is tested again because the earlier message or the refresh may have led to its
    // destruction.
    if (m_nStateChangedMsg && IsWindow(parent))
        ::SendMessage(parent, m_nStateChangedMsg, reinterpret_cast<WPARAM>(&change), reinterpret_cast<LPARAM>(this));
}

// Picks row colours by the index in the colour field. OnChildNotify calls it only with a table and
// a colour field set, so neither is checked here.
LRESULT LCDBTableCtrl::RowColors(NMLVCUSTOMDRAW* cd)
{
    const DWORD stage = cd->nmcd.dwDrawStage;
    // Without this answer to the first stage the list sends no per-item draw notices, and no row
    // would be coloured.
    if (stage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (stage != CDDS_ITEMPREPAINT || !IsWindowEnabled())
        return CDRF_DODEFAULT;
    const DWORD record = static_cast<DWORD>(cd->nmcd.dwItemSpec);
    if (record >= m_pTable->m_nRecords)
        return CDRF_DODEFAULT;
    int index = 0;
    try {
        index = ReadInt((*m_pTable)[record][m_dwColorField]);
    } catch (CException* e) {
        e->Delete();
        return CDRF_DODEFAULT;
    }
    // Each array is checked separately, so an index beyond one of them keeps the default for that
    // colour only.
    if (index >= 0 && static_cast<DWORD>(index) < m_TextColors.GetCount())
        cd->clrText = m_TextColors[static_cast<DWORD>(index)];
    if (index >= 0 && static_cast<DWORD>(index) < m_BackColors.GetCount())
        cd->clrTextBk = m_BackColors[static_cast<DWORD>(index)];
    return CDRF_NEWFONT;
}

BOOL LCDBTableCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY && lParam) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == NM_CLICK) {
            auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
            LVHITTESTINFO hit{nm->ptAction, 0, -1, 0};
            HitTest(&hit);
            // Within the mask 0xE the state-icon bit must be the only one set, so clicks on the
            // image or label do not toggle the box.
            if ((hit.flags & 0xE) == LVHT_ONITEMSTATEICON)
                OnStateIconClick(hit.iItem);
            *result = 0;
        } else if (hdr->code == NM_CUSTOMDRAW && m_pTable && m_dwColorField != LCDB_NOT_FOUND) {
            *result = RowColors(reinterpret_cast<NMLVCUSTOMDRAW*>(hdr));
            // Custom drawing ends here, while a click goes on to the base class after its toggle.
            return TRUE;
        }
    }
    return LCListCtrl::OnChildNotify(message, wParam, lParam, result);
}

// On a divider, button 0 fits the column to its contents and button 1 to its header; elsewhere on
// the header the two are swapped.
void LCDBTableCtrl::OnHeaderDblClick(int column, bool divider, int button)
{
    if (column < 0 || column >= GetHeaderItemCount() || (button != 0 && button != 1))
        return;
    const int width = divider ? (button == 0 ? LVSCW_AUTOSIZE : LVSCW_AUTOSIZE_USEHEADER)
                              : (button == 0 ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE);
    SetColumnsWidth(&column, 1, width);
}

LRESULT LCDBTableCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The table is released while the list window still exists. A table exception is held back
    // until the base class has finished its own destruction, then thrown on.
    if (message == WM_DESTROY) {
        LCDBTableException* pending = nullptr;
        try {
            UnSetData();
        } catch (LCDBTableException* e) {
            LCDBTableException::AddToStack(e, "LCDBTableCtrl::OnDestroy()");
            pending = e;
        }
        const LRESULT r = LCListCtrl::WindowProc(message, wParam, lParam);
        if (pending)
            throw pending;
        return r;
    }
    return LCListCtrl::WindowProc(message, wParam, lParam);
}
