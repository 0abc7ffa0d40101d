/*
 * Turns the rows of an archive query into table records, with the time split into local date and
 * time texts. SCArchRows::Add packs each row into one byte buffer and notes where each cell ends;
 * MoveTo then hands both vectors to the table in one assignment, or unpacks them and writes
 * through SetRecord. Form() decides which: it probes once how the table lays out its own cells,
 * and Add takes its type words from the same probe. Either way the batch is empty afterwards and
 * can be filled again.
 */
#include "workstation/archive/SCArchDBT.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>

SCArchDBT::SCArchDBT()
{
    InternalInit();
}

const char* SCArchDBT::GetClassName() const { return "SCArchDBT"; }

bool SCArchDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCArchDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTable* SCArchDBT::CloneTable() const { return new SCArchDBT(*this); }

// The order of the fields fixes the cell indices. SetRecord, RowForm and SCArchRows address the
// five cells by position, so a field added or moved here has to be followed there.
void SCArchDBT::InternalInit()
{
    LCDBGuard("SCArchDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        AddField("Id", LCDB_U32, "№");
        AddField("Date", LCDB_SZ, "Дата");
        AddField("Time", LCDB_SZ, "Время");
        AddField("Segment", LCDB_SZ, "Участок");
        AddField("Message", LCDB_SZ, "Событие");
    });
}

void SCArchDBT::SetRecord(DWORD index, DWORD id, const char* date, const char* time, const char* segment,
                          const char* message)
{
    LCDBGuard("SCArchDBT::SetRecord()", [&] {
        LCDBRecord rec(this, index);
        rec[0u].SetValueAsU32(id);
        rec[1u].SetValueAsSZ(date);
        rec[2u].SetValueAsSZ(time);
        rec[3u].SetValueAsSZ(segment);
        rec[4u].SetValueAsSZ(message);
    });
}

namespace {

const char* ColumnText(sqlite3_stmt* stmt, int col)
{
    // A NULL column gives a null pointer, and the empty text in its place keeps the strlen in Add
    // valid. SQLite owns the returned text, so Add copies it before the statement moves on.
    const unsigned char* text = sqlite3_column_text(stmt, col);
    return text ? reinterpret_cast<const char*>(text) : "";
}

DWORD ReadWord(const BYTE* p)
{
    DWORD w;
    // Copied, not cast: after texts of varying length a word may start at an unaligned address.
    std::memcpy(&w, p, 4);
    return w;
}

// The cell form of an SCArchDBT record with values: a type word, then a U32 value, or a length and
// that many bytes of a text with its zero. It is read from a record written cell by cell, once; when
// the cells are not of that form, rows are written cell by cell.
struct RowForm {
    bool bulk = false;
    DWORD words[5] = {};

    RowForm()
    {
        try {
            SCArchDBT probe;
            probe.AddRecord();
            // Different lengths, one of them zero, show that the length word counts the ending
            // zero: "tt" must give 3 and a cell of 8 + 3 = 11 bytes.
            const char* const texts[4] = {"d", "tt", "sss", ""};
            probe.SetRecord(0, 0x12345678, texts[0], texts[1], texts[2], texts[3]);
            bool ok = probe.m_Cells.GetCount() == 5 && probe.m_Cells.GetElemSize(0) == 8
                && ReadWord(probe.m_Cells.GetElemAddress(0) + 4) == 0x12345678;
            for (DWORD f = 1; ok && f < 5; ++f) {
                const BYTE* p = probe.m_Cells.GetElemAddress(f);
                const DWORD n = static_cast<DWORD>(std::strlen(texts[f - 1]) + 1);
                ok = probe.m_Cells.GetElemSize(f) == 8 + n && ReadWord(p + 4) == n
                    && std::memcmp(p + 8, texts[f - 1], n) == 0;
            }
            for (DWORD f = 0; ok && f < 5; ++f) {
                words[f] = ReadWord(probe.m_Cells.GetElemAddress(f));
                // These words are stamped on every packed row, so a cell that carries the name
                // flag rules out the bulk form.
                ok = (words[f] & LCDBCELL_NAME) == 0;
            }
            bulk = ok;
        } catch (CException* e) {
            // A probe that throws leaves bulk false. MoveTo then goes through SetRecord, which
            // does not use the type words.
            e->Delete();
        } catch (const std::bad_alloc&) {
        }
    }
};

const RowForm& Form()
{
    // Built on the first call and kept, so the probe table is paid for once per process.
    static const RowForm form;
    return form;
}

}  // namespace

void SCArchRows::Add(sqlite3_stmt* stmt)
{
    char date[128], time[128];
    SCArchFormatTime(sqlite3_column_int64(stmt, 1), date, time);
    const DWORD id = static_cast<DWORD>(sqlite3_column_int64(stmt, 0));
    const char* texts[4] = {date, time, ColumnText(stmt, 2), ColumnText(stmt, 3)};
    DWORD lengths[4];
    size_t size = 8;  // the id's cell
    for (int i = 0; i < 4; ++i) {
        lengths[i] = static_cast<DWORD>(std::strlen(texts[i]) + 1);
        size += 8 + lengths[i];
    }
    // Room first (growing as the vectors do, by half again or more): nothing changes when it
    // cannot be had.
    if (m_Ends.capacity() < m_Ends.size() + 5)
        m_Ends.reserve(m_Ends.size() * 2 + 5);
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + size);
    BYTE* p = m_Bytes.data() + at;
    const auto put = [&](const void* from, size_t n) {
        std::memcpy(p, from, n);
        p += n;
    };
    const DWORD* words = Form().words;
    put(&words[0], 4);
    put(&id, 4);
    // Ends are offsets into the whole buffer, not sizes. A first row with a 10-character date, an
    // 8-character time and two empty texts ends its cells at 8, 27, 44, 53 and 62.
    m_Ends.push_back(static_cast<DWORD>(p - m_Bytes.data()));
    for (int i = 0; i < 4; ++i) {
        put(&words[i + 1], 4);
        put(&lengths[i], 4);
        put(texts[i], lengths[i]);
        m_Ends.push_back(static_cast<DWORD>(p - m_Bytes.data()));
    }
    ++m_nRows;
}

void SCArchRows::Clear()
{
    m_Ends.clear();
    m_Bytes.clear();
    m_nRows = 0;
}

void SCArchRows::MoveTo(SCArchDBT& table)
{
    table.DelAllRecords();
    if (m_nRows && Form().bulk) {
        table.m_Cells.Assign(m_Ends, m_Bytes);
        // Set after the cells are in place, so a throw from Assign does not leave a count of
        // records without cells.
        table.m_nRecords = m_nRows;
    } else {
        // The cells as Add wrote them: the id after its word, each text after its word and length.
        for (DWORD r = 0; r < m_nRows; ++r) {
            const BYTE* cell[5];
            // A cell starts where the one before it ends, across rows too: row 1, field 0 starts
            // at m_Ends[4]. Only the very first cell has no predecessor and starts at 0.
            for (DWORD f = 0; f < 5; ++f)
                cell[f] = m_Bytes.data() + (r * 5 + f ? m_Ends[r * 5 + f - 1] : 0);
            const DWORD index = table.AddRecord();
            const auto text = [&](int f) { return reinterpret_cast<const char*>(cell[f] + 8); };
            table.SetRecord(index, ReadWord(cell[0] + 4), text(1), text(2), text(3), text(4));
        }
    }
    Clear();
}

void SCArchFormatTime(LONGLONG t, std::string& date, std::string& time)
{
    char d[128], tm[128];
    SCArchFormatTime(t, d, tm);
    date = d;
    time = tm;
}

void SCArchFormatTime(LONGLONG t, char (&date)[128], char (&time)[128])
{
    date[0] = time[0] = '\0';
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // The comparison catches a time that a narrower time_t would cut; both texts then stay empty.
    if (static_cast<LONGLONG>(tt) != t || !localtime_r(&tt, &tm))
        return;
    const long long year = tm.tm_year + 1900LL;
    // The digits below are written for a year of exactly four: 2024 is split into 20 and 24.
    if (year < 1000 || year > 9999) {
        // Rare years take the general formatting.
        if (!std::strftime(date, sizeof date, "%d.%m.%Y", &tm))
            date[0] = '\0';
        if (!std::strftime(time, sizeof time, "%H:%M:%S", &tm))
            time[0] = '\0';
        return;
    }
    // "%d.%m.%Y" and "%H:%M:%S" written out: the filter formats thousands of rows.
    const auto two = [](char* p, int v) {
        p[0] = static_cast<char>('0' + v / 10 % 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    two(date, tm.tm_mday);
    date[2] = '.';
    two(date + 3, tm.tm_mon + 1);
    date[5] = '.';
    two(date + 6, static_cast<int>(year / 100));
    two(date + 8, static_cast<int>(year % 100));
    date[10] = '\0';
    two(time, tm.tm_hour);
    time[2] = ':';
    two(time + 3, tm.tm_min);
    time[5] = ':';
    two(time + 6, tm.tm_sec);
    time[8] = '\0';
}
