// Read-only, hand-editable text table: a CR LF text whose line 1 gives the dimensions (mark, header
// line count H, record count R, field count F, title), line 2 the fields' type words, lines 3..H free
// header lines, and the lines after H the records (empty and ';' comment lines skipped). The first
// character of each line is that line's separator; column n is the text after its n-th occurrence,
// trailing TABs removed. Every cell keeps its text and, for numeric fields, its parsed value.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCFileStr.h"
#include "foundation/LCPPtr.h"
#include "foundation/LCScan.h"
#include "platform/WinTypes.h"

// Field type word bits.
constexpr DWORD LCFT_NUMERIC = 0x01;     // bits 0-7 = 1: the text is parsed
constexpr DWORD LCFT_PREFIX = 0x200;     // a 0x prefix may precede a hexadecimal number
constexpr DWORD LCFT_NOPREFIX = 0x400;   // no prefix is skipped (overrides LCFT_PREFIX)
constexpr DWORD LCFT_HEX = 0x800;        // hexadecimal
constexpr DWORD LCFT_SIZE8 = 0x1000;     // bits 12-13: 0 32 bits, 1 8 bits, 2 16 bits, 3 64 bits
constexpr DWORD LCFT_SIZE16 = 0x2000;
constexpr DWORD LCFT_SIZE64 = 0x3000;
constexpr DWORD LCFT_SIGNED = 0x4000;
constexpr DWORD LCFT_TYPEWORD = 0xA01;   // the type words themselves: 32-bit hex, prefix allowed

// Column positions of one line, computed once for all the cells of that line.
struct LCFileTableLine {
    DWORD line = 0;            // 1-based; 0 = none
    const char* text = nullptr;
    size_t length = 0;
    std::vector<size_t> seps;  // positions of the separator, the first at 0
};

class LCFileTableCell {
public:
    // Parses the cell from the text: `index` may carry the line's column positions.
    LCFileTableCell(const LCFileStr* text, DWORD line, DWORD column, int record, int field, DWORD type,
                    const LCFileTableLine* index = nullptr);

    DWORD GetLine() const { return m_dwLine; }
    DWORD GetColumn() const { return m_dwColumn; }
    int GetRecord() const { return m_nRecord; }
    int GetField() const { return m_nField; }
    DWORD GetType() const { return m_dwType; }
    bool IsFound() const { return m_bFound; }
    const std::string& GetText() const { return m_strText; }
    ULONGLONG GetValue() const { return m_qwValue; }
    // How a 32-bit hexadecimal cell read: not at all, in part (what follows its digits is no blank),
    // or with digits past 32 bits (`IsBeyond`, the low 32 bits kept); Whole for every other cell.
    LCScan GetScan() const { return m_scan; }
    bool IsBeyond() const { return m_bBeyond; }

    // Column positions of a line of the text (`line` 1-based); false when it has no cells.
    static bool IndexLine(const LCFileStr& text, DWORD line, LCFileTableLine& out);
    // The value of a text read with a type word (0 when the word is not numeric or the text is not a
    // number); `scan` and `beyond` (when given) as GetScan and IsBeyond tell them.
    static ULONGLONG ParseValue(const std::string& text, DWORD type, LCScan* scan = nullptr, bool* beyond = nullptr);

private:
    void Parse(const LCFileTableLine* index);

    const LCFileStr* m_pText;
    DWORD m_dwLine;
    DWORD m_dwColumn;
    int m_nRecord;
    int m_nField;
    DWORD m_dwType;
    bool m_bParsePending = true;
    bool m_bFound = false;
    std::string m_strText;
    ULONGLONG m_qwValue = 0;
    LCScan m_scan = LCScan::Whole;
    bool m_bBeyond = false;
};

// A list of cells that does not own them.
class LCFileTableCells : public LCPPtr {
public:
    explicit LCFileTableCells(DWORD step = 10) : LCPPtr(step) {}
    LCFileTableCell* GetCell(DWORD index) const { return static_cast<LCFileTableCell*>(GetElem(index)); }
};

// The owning list: removing a cell deletes it.
class LCFileTableAllCells : public LCFileTableCells {
public:
    explicit LCFileTableAllCells(DWORD step = 10) : LCFileTableCells(step) {}
    ~LCFileTableAllCells() override { DelAll(); }

protected:
    void OnDelElem(void* p, DWORD) override { delete static_cast<LCFileTableCell*>(p); }
};

class LCFileTable {
public:
    // Slack for records a table announces beyond its lines: the cells of a table may not exceed the
    // bytes of its text by more than this.
    static constexpr DWORD kMaxMissingCells = 65536;

    LCFileTable();
    ~LCFileTable();
    LCFileTable(const LCFileTable&) = delete;
    LCFileTable& operator=(const LCFileTable&) = delete;

    // Clears, loads the file as CR LF lines and parses it. A missing file gives false with last error
    // 2; an invalid table false with last error 13; other file errors throw CFileException*.
    bool Load(const std::string& path);
    // Parses the loaded text; false for an invalid table (its cells made so far stay).
    bool Parse();
    // Deletes every cell and text line and forgets the parameters.
    void Clear();

    // The header cell at (line, column), or null.
    LCFileTableCell* FindHeaderCell(DWORD line, DWORD column) const;
    // Fills `list` with the header cells in creation order.
    void GetHeaderCells(LCFileTableCells& list) const;
    // The table's own header list, built once until a header cell is added or the table cleared.
    const LCFileTableCells& GetHeaderCells();
    // Fills `list` with the cells of one record in field order (empty for a record not in the table).
    void GetRecordCells(LCFileTableCells& list, DWORD record) const;
    // The table's own list for one record, reused while the same record is asked.
    const LCFileTableCells& GetRecordCells(DWORD record);

    DWORD GetMark() const { return m_dwMark; }
    DWORD GetHeaderLineCount() const { return m_dwHeaderLines; }
    DWORD GetRecordCount() const { return m_dwRecords; }
    DWORD GetFieldCount() const { return m_dwFields; }
    const std::string& GetTitle() const { return m_strTitle; }
    const LCFileStr& GetText() const { return m_text; }
    DWORD GetCellCount() const { return m_allCells.GetCount(); }

private:
    LCFileTableCell* AddCell(DWORD line, DWORD column, int record, int field, DWORD type,
                             const LCFileTableLine* index);
    bool Invalid();

    LCFileStr m_text;
    LCFileTableAllCells m_allCells;
    std::vector<DWORD> m_headerIndexes;  // positions of the header cells in m_allCells
    std::vector<DWORD> m_recordFirst;    // position of each record's first cell in m_allCells
    LCFileTableCells m_headerList;
    bool m_bHeaderValid = false;
    LCFileTableCells m_recordList;
    int m_nRecordCached = -1;
    bool m_bRecordValid = false;
    DWORD m_dwMark = 0;
    DWORD m_dwHeaderLines = 0;
    DWORD m_dwRecords = 0;
    DWORD m_dwFields = 0;
    std::string m_strTitle;
};
