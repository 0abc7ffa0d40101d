#include "foundation/LCFileTable.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "platform/LastError.h"
#include "platform/Object.h"

namespace {
// Cyrillic letters that look like hexadecimal digits, in CP1251.
char LatinHexLookalike(unsigned char c)
{
    switch (c) {
    case 0xC0: return 'A';  // А
    case 0xE0: return 'a';  // а
    case 0xC2: return 'B';  // В
    case 0xDC: return 'B';  // Ь
    case 0xE2: return 'b';  // в
    case 0xFC: return 'b';  // ь
    case 0xC5: return 'E';  // Е
    case 0xE5: return 'e';  // е
    case 0xD1: return 'C';  // С
    case 0xF1: return 'c';  // с
    default: return static_cast<char>(c);
    }
}

bool IsPrefixX(unsigned char c) { return c == 'x' || c == 'X' || c == 0xF5 || c == 0xD5; }  // х Х

template <typename T>
bool Scan(const char* s, const char* fmt, T& v)
{
    // sscanf skips leading blanks and ignores whatever follows the number, so "12abc" read with
    // "%u" gives 12.
    return std::sscanf(s, fmt, &v) == 1;
}

bool IsRecordLine(const LCFileStr& text, DWORD index)
{
    // The index is 0-based here, while IndexLine and the cells count lines from 1.
    const char* s = text.GetStr(index);
    return s[0] != '\0' && s[0] != ';';
}
}  // namespace

// ---------------------------------------------------------------------------------------------------

LCFileTableCell::LCFileTableCell(const LCFileStr* text, DWORD line, DWORD column, int record, int field,
                                 DWORD type, const LCFileTableLine* index)
    : m_pText(text), m_dwLine(line), m_dwColumn(column), m_nRecord(record), m_nField(field), m_dwType(type)
{
    Parse(index);
}

bool LCFileTableCell::IndexLine(const LCFileStr& text, DWORD line, LCFileTableLine& out)
{
    out.line = 0;
    out.text = nullptr;
    out.length = 0;
    out.seps.clear();
    if (line == 0 || line > text.GetCount() || !IsRecordLine(text, line - 1))
        return false;
    const char* s = text.GetStr(line - 1);
    // The line chooses its own separator: "|1|3|2" gives '|' with positions 0, 2 and 4 and length
    // 6. The text pointer is borrowed from the LCFileStr, not copied.
    const char sep = s[0];
    size_t i = 0;
    for (; s[i] != '\0'; ++i)
        if (s[i] == sep)
            out.seps.push_back(i);
    out.line = line;
    out.text = s;
    out.length = i;
    return true;
}

void LCFileTableCell::Parse(const LCFileTableLine* index)
{
    m_bFound = false;
    m_strText.clear();
    LCFileTableLine local;
    const LCFileTableLine* li = nullptr;
    // Positions made for another line are not used; the line is then scanned again into a local
    // index.
    if (index && index->line != 0 && index->line == m_dwLine)
        li = index;
    else if (m_pText && IndexLine(*m_pText, m_dwLine, local))
        li = &local;
    // A column past the last separator is not an error: the cell stays unfound, with empty text
    // and value 0.
    if (li && m_dwColumn >= 1 && m_dwColumn <= li->seps.size()) {
        const size_t begin = li->seps[m_dwColumn - 1] + 1;
        // The column ends at the next separator, or at the line end for the last one. In "|1|3|2"
        // column 2 runs from 3 to 4 and gives "3"; column 3 runs from 5 to the length 6 and gives
        // "2".
        size_t end = m_dwColumn < li->seps.size() ? li->seps[m_dwColumn] : li->length;
        while (end > begin && li->text[end - 1] == '\t')
            --end;
        m_strText.assign(li->text + begin, end - begin);
        m_bFound = true;
    }
    m_qwValue = ParseValue(m_strText, m_dwType, &m_scan, &m_bBeyond);
    m_bParsePending = false;
}

ULONGLONG LCFileTableCell::ParseValue(const std::string& textIn, DWORD type, LCScan* scan, bool* beyond)
{
    // Both results are set before any early return, so a caller can read them whichever path is
    // taken.
    if (scan)
        *scan = LCScan::Whole;
    if (beyond)
        *beyond = false;
    if ((type & 0xFF) != LCFT_NUMERIC || textIn.empty())
        return 0;
    // Bits 12 and 13 land in the low two bits and the signed bit in bit 2: type 0x5001 gives code
    // 5, a signed 8-bit decimal.
    const DWORD code = (type >> 12) & 7;  // size code and the signed bit
    if (type & LCFT_HEX) {
        std::string text(textIn);
        // Done on a copy, so the cell's own text keeps the letters as they were typed.
        for (char& c : text)
            c = LatinHexLookalike(static_cast<unsigned char>(c));
        const char* s = text.c_str();
        // The Cyrillic prefix letters pass LatinHexLookalike unchanged and are recognised here.
        // The scan would stop at them after the 0, so they must be skipped by hand.
        if ((type & LCFT_PREFIX) && !(type & LCFT_NOPREFIX) && s[0] == '0' &&
            IsPrefixX(static_cast<unsigned char>(s[1])))
            s += 2;
        switch (code & 3) {
        case 0: {
            // "%lx" of a 32-bit long: the digits are kept modulo 2^32.
            unsigned int v = 0;
            bool wide = false;
            const char* stop = nullptr;
            LCScan read = LCScanValue(s, 16, false, v, &wide, &stop);
            // "%lx" stops at a blank; text after it was not written by the system all the same.
            if (read == LCScan::Whole && !LCScanOnlyBlanks(stop))
                read = LCScan::Partial;
            if (scan)
                *scan = read;
            if (beyond)
                *beyond = wide;
            return read == LCScan::None ? 0 : v;
        }
        case 1: {
            unsigned v = 0;
            // Only the low byte is kept: "1FF" gives 0xFF.
            return Scan(s, "%x", v) ? (v & 0xFFu) : 0;
        }
        case 2: {
            unsigned v = 0;
            if (!Scan(s, "%x", v))
                return 0;
            return (code & 4) ? v : (v & 0xFFFFu);
        }
        default: {
            uint64_t v = 0;
            return Scan(s, "%" SCNx64, v) ? v : 0;
        }
        }
    }
    // The prefix bits belong to hexadecimal types; a decimal type that carries one of them, such
    // as 0x201, reads as 0.
    if (type & (LCFT_PREFIX | LCFT_NOPREFIX))
        return 0;
    const char* s = textIn.c_str();
    switch (code) {
    case 0: {
        uint32_t v = 0;
        return Scan(s, "%" SCNu32, v) ? v : 0;
    }
    case 1: {
        unsigned v = 0;
        return Scan(s, "%u", v) ? (v & 0xFFu) : 0;
    }
    case 2: {
        unsigned v = 0;
        return Scan(s, "%u", v) ? v : 0;
    }
    case 3: {
        uint64_t v = 0;
        return Scan(s, "%" SCNu64, v) ? v : 0;
    }
    case 4: {
        int32_t v = 0;
        // Widened without sign extension: "-1" gives 0xFFFFFFFF, not 64 set bits, so a reader of a
        // signed field must cast to 32 bits first.
        return Scan(s, "%" SCNd32, v) ? static_cast<uint32_t>(v) : 0;
    }
    case 5: {
        int v = 0;
        // The two's complement low byte: "-1" gives 0xFF.
        return Scan(s, "%d", v) ? (static_cast<unsigned>(v) & 0xFFu) : 0;
    }
    case 6: {
        int v = 0;
        return Scan(s, "%d", v) ? static_cast<unsigned>(v) : 0;
    }
    default: {
        int64_t v = 0;
        return Scan(s, "%" SCNd64, v) ? static_cast<uint64_t>(v) : 0;
    }
    }
}

// ---------------------------------------------------------------------------------------------------

LCFileTable::LCFileTable() : m_text(LCFileStr::MODE_CRLF), m_allCells(10), m_headerList(10), m_recordList(10)
{
    m_allCells.SetCapacity(10);
}

LCFileTable::~LCFileTable() { Clear(); }

void LCFileTable::Clear()
{
    // The borrowing lists are emptied before m_allCells deletes the cells, so none of them is left
    // with dangling pointers. The text goes last because the cells point to it.
    m_headerList.DelAll();
    m_bHeaderValid = false;
    m_recordList.DelAll();
    m_bRecordValid = false;
    m_nRecordCached = -1;
    m_strTitle.clear();
    m_dwMark = m_dwHeaderLines = m_dwRecords = m_dwFields = 0;
    m_headerIndexes.clear();
    m_recordFirst.clear();
    m_allCells.DelAll();
    m_text.DelAll();
}

LCFileTableCell* LCFileTable::AddCell(DWORD line, DWORD column, int record, int field, DWORD type,
                                      const LCFileTableLine* index)
{
    auto* cell = new LCFileTableCell(&m_text, line, column, record, field, type, index);
    // Until AddElem succeeds nothing owns the cell, so it is deleted here before the exception
    // goes on.
    try {
        m_allCells.AddElem(cell);
    } catch (...) {
        delete cell;
        throw;
    }
    // A negative record number marks a header cell. Cached lists are only flagged as stale here
    // and are rebuilt at the next request.
    if (record < 0) {
        m_headerIndexes.push_back(m_allCells.GetCount() - 1);
        m_bHeaderValid = false;
    } else if (record == m_nRecordCached) {
        m_bRecordValid = false;
    }
    return cell;
}

bool LCFileTable::Invalid()
{
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

bool LCFileTable::Load(const std::string& path)
{
    Clear();
    try {
        m_text.Load(path);
    } catch (CFileException* e) {
        // Only a missing file is an ordinary result; other errors pass to the caller. The last
        // error is set after Delete so that the clean-up cannot change it.
        if (e->m_lOsError != static_cast<LONG>(ERROR_FILE_NOT_FOUND))
            throw;
        e->Delete();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return Parse();
}

bool LCFileTable::Parse()
{
    LCFileTableLine line;
    LCFileTableCell::IndexLine(m_text, 1, line);
    const LCFileTableCell* mark = AddCell(1, 1, -1, -1, LCFT_NUMERIC, &line);
    const LCFileTableCell* headers = AddCell(1, 2, -1, -1, LCFT_NUMERIC, &line);
    const LCFileTableCell* records = AddCell(1, 3, -1, -1, LCFT_NUMERIC, &line);
    const LCFileTableCell* fields = AddCell(1, 4, -1, -1, LCFT_NUMERIC, &line);
    const LCFileTableCell* title = AddCell(1, 5, -1, -1, 0, &line);
    m_dwMark = static_cast<DWORD>(mark->GetValue());
    if (m_dwMark == 0)
        return Invalid();
    m_dwHeaderLines = static_cast<DWORD>(headers->GetValue());
    m_dwRecords = static_cast<DWORD>(records->GetValue());
    m_dwFields = static_cast<DWORD>(fields->GetValue());
    m_strTitle = title->GetText();

    const DWORD lineCount = m_text.GetCount();
    std::vector<DWORD> typeWords;  // header cells (2, f + 1)
    const DWORD lastHeader = std::min(m_dwHeaderLines, lineCount);  // later lines have no cells
    for (DWORD l = 2; l <= lastHeader; ++l) {
        if (!LCFileTableCell::IndexLine(m_text, l, line))
            continue;
        // Room for the whole line at once: a line of many columns grows the list once, not per step.
        m_allCells.SetCapacity(static_cast<DWORD>(
            std::min<uint64_t>(static_cast<uint64_t>(m_allCells.GetCount()) + line.seps.size(), 0xFFFFFFFFu)));
        for (DWORD c = 1; c <= line.seps.size(); ++c) {
            const LCFileTableCell* cell = AddCell(l, c, -1, -1, l == 2 ? LCFT_TYPEWORD : 0, &line);
            if (l == 2)
                typeWords.push_back(static_cast<DWORD>(cell->GetValue()));
        }
    }

    if (m_dwRecords == 0)
        return true;
    // Records missing from the text still get cells; refuse a table that asks for far more cells than
    // its text could hold before anything is allocated for them.
    const uint64_t cells = static_cast<uint64_t>(m_dwRecords) * std::max<DWORD>(m_dwFields, 1);
    if (cells > static_cast<uint64_t>(m_text.GetBuf().GetLength()) + kMaxMissingCells)
        return Invalid();
    if (m_dwFields <= typeWords.size()) {  // otherwise the first record fails early
        m_allCells.SetCapacity(static_cast<DWORD>(
            std::min<uint64_t>(m_allCells.GetCount() + cells, 0xFFFFFFFFu)));
        m_recordFirst.reserve(m_dwRecords);
    }

    // In 64 bits, because a header count of 0xFFFFFFFF plus 1 would wrap to 0 in a DWORD.
    uint64_t next = static_cast<uint64_t>(m_dwHeaderLines) + 1;  // 1-based line number
    for (DWORD r = 0; r < m_dwRecords; ++r) {
        while (next <= lineCount && !IsRecordLine(m_text, static_cast<DWORD>(next - 1)))
            ++next;
        const DWORD l = next <= lineCount ? static_cast<DWORD>(next) : 0;
        if (l != 0)
            LCFileTableCell::IndexLine(m_text, l, line);
        // Stored before the record's cells are added. With 9 header cells and 3 fields, records 0
        // and 1 start at 9 and 12.
        m_recordFirst.push_back(m_allCells.GetCount());
        for (DWORD f = 0; f < m_dwFields; ++f) {
            if (f >= typeWords.size())
                return Invalid();
            AddCell(l, f + 1, static_cast<int>(r), static_cast<int>(f), typeWords[f], l ? &line : nullptr);
        }
        ++next;
    }
    return true;
}

LCFileTableCell* LCFileTable::FindHeaderCell(DWORD line, DWORD column) const
{
    // The header cells are made line after line, column after column: in (line, column) order.
    const auto before = [this](DWORD i, std::pair<DWORD, DWORD> at) {
        const LCFileTableCell* cell = m_allCells.GetCell(i);
        return std::make_pair(cell->GetLine(), cell->GetColumn()) < at;
    };
    // The search finds the first cell not before the wanted position, which may be a later one, so
    // both coordinates are compared again below.
    const auto it = std::lower_bound(m_headerIndexes.begin(), m_headerIndexes.end(), std::make_pair(line, column), before);
    if (it == m_headerIndexes.end())
        return nullptr;
    LCFileTableCell* cell = m_allCells.GetCell(*it);
    return cell->GetLine() == line && cell->GetColumn() == column ? cell : nullptr;
}

void LCFileTable::GetHeaderCells(LCFileTableCells& list) const
{
    list.DelAll();
    list.SetCapacity(static_cast<DWORD>(m_headerIndexes.size()));
    for (const DWORD i : m_headerIndexes)
        list.AddElem(m_allCells.GetCell(i));
}

const LCFileTableCells& LCFileTable::GetHeaderCells()
{
    if (!m_bHeaderValid) {
        GetHeaderCells(m_headerList);
        // Set only after the list is filled, so an exception while filling leaves it marked for
        // rebuilding.
        m_bHeaderValid = true;
    }
    return m_headerList;
}

void LCFileTable::GetRecordCells(LCFileTableCells& list, DWORD record) const
{
    list.DelAll();
    if (record >= m_recordFirst.size())
        return;
    const DWORD first = m_recordFirst[record];
    // Records are the last cells made, so the final record runs to the end of m_allCells.
    const DWORD end = record + 1 < m_recordFirst.size() ? m_recordFirst[record + 1] : m_allCells.GetCount();
    list.SetCapacity(end - first);
    for (DWORD i = first; i < end; ++i)
        list.AddElem(m_allCells.GetCell(i));
}

const LCFileTableCells& LCFileTable::GetRecordCells(DWORD record)
{
    // One list serves all records: asking for another record refills the list that an earlier
    // caller may still hold by reference.
    if (!m_bRecordValid || m_nRecordCached < 0 || static_cast<DWORD>(m_nRecordCached) != record) {
        GetRecordCells(m_recordList, record);
        m_nRecordCached = static_cast<int>(record);
        m_bRecordValid = true;
    }
    return m_recordList;
}
