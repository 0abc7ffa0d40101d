/*
 * Stores a table as one flat run of variable-sized cells, record after record, so that field f of
 * record r is cell r * m_nFields + f. The columns are described by a second table, the header,
 * with one record per field; the header's columns are described by a root table that is its own
 * header. Finding a field by name or type is therefore a record search in the header. Changes must
 * keep the cells, the two counters and the header records in step, and errors from the cell
 * collection are turned into table exceptions with details.
 */
#include "foundation/LCDBTable.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/LCDBCellObject.h"
#include "foundation/LCErrRecord.h"
#include "platform/Format.h"

namespace {

// Copied bytewise because cells vary in size, so a word inside one may not be aligned for a direct
// DWORD read.
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string InsFieldDetails(DWORD index, const char* name, DWORD type, const char* desc)
{
    return StrFormat("\n\tИндекс вставки поля:\t\t%u\n\tИмя вставляемого поля:\t\t\"%s\"\n\tТип вставляемого поля:\t\t%02X\t(%s)"
                     "\n\tОписание вставляемого поля:\t\"%s\"",
                     index, name ? name : "", type, LCDBTypeName(type), desc ? desc : "");
}

// The cells of a rebuilt table, gathered with room for all of them before the store takes them whole.
struct CellsBuilder {
    CellsBuilder(size_t cells, unsigned long long bytesNeeded)
    {
        // End offsets are kept as DWORD, so a larger total would wrap in ends.
        if (bytesNeeded > 0xFFFFFFFFull)
            throw std::bad_alloc();  // more than a store can hold
        ends.reserve(cells);
        bytes.reserve(static_cast<size_t>(bytesNeeded));
    }
    void Add(const void* data, DWORD size)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), p, p + size);
        // Each entry is the offset just past its cell: cells of 4 and 12 bytes give ends 4 and 16.
        ends.push_back(static_cast<DWORD>(bytes.size()));
    }
    std::vector<DWORD> ends;
    std::vector<BYTE> bytes;
};

}  // namespace

// ---- LCDBField -------------------------------------------------------------------------------

LCDBField::LCDBField(LCDBTable* table, DWORD index) : m_pTable(table), m_dwIndex(index)
{
    if (!table)
        LCDBThrow(LCDBE_FIELDNOTABLE, "LCDBField::LCDBField()", std::string());
    if (index >= table->m_nFields)
        LCDBThrow(table, LCDBE_FIELDINDEX, "LCDBField::LCDBField()", nullptr, std::string(),
                  StrFormat("\n\tУказанный индекс поля:\t%u", index));
}

LCDBField::LCDBField(LCDBTable* table, const char* name) : m_pTable(table), m_dwIndex(0)
{
    if (!table)
        LCDBThrow(LCDBE_FIELDNOTABLE, "LCDBField::LCDBField()", std::string());
    m_dwIndex = LCDBGuard("LCDBField::LCDBField()", [&] { return table->GetFieldIndex(name); });
}

const char* LCDBField::GetName() const
{
    return LCDBGuard("LCDBField::GetName()", [&] { return m_pTable->GetFieldName(m_dwIndex); });
}

DWORD LCDBField::GetType() const
{
    return LCDBGuard("LCDBField::GetType()", [&] { return m_pTable->GetFieldType(m_dwIndex); });
}

const char* LCDBField::GetDesc() const
{
    return LCDBGuard("LCDBField::GetDesc()", [&] { return m_pTable->GetFieldDesc(m_dwIndex); });
}

LCDBCell LCDBField::operator[](DWORD record) const
{
    try {
        // The product is formed in 64 bits so that it cannot wrap. With 3 fields, record 2 and
        // field 1 give cell 7; a record past the end is passed on as 0xFFFFFFFF.
        const unsigned long long cell = static_cast<unsigned long long>(record) * m_pTable->m_nFields + m_dwIndex;
        return LCDBCell(m_pTable, record < m_pTable->m_nRecords ? static_cast<DWORD>(cell) : 0xFFFFFFFF);
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, "LCDBField::operator[]()");
        e->m_strDetails += StrFormat("\n\tУказанный индекс записи:\t%u\n\tУказанный индекс поля:\t%u", record, m_dwIndex);
        throw;
    }
}

namespace {

// Walks the cells of one field; pred(cell element) decides a match. Cells of another type or without
// value are what the typed read would refuse (codes 22 and 23): they never match.
template <class Pred>
DWORD FindInField(LCDBTable* table, DWORD field, Pred&& pred)
{
    // A linear scan from record 0, so with duplicates the lowest record wins. The predicate gets
    // the whole cell, its leading word included.
    const DWORD fields = table->m_nFields;
    for (DWORD r = 0; r < table->m_nRecords; ++r) {
        const DWORD cell = r * fields + field;
        if (pred(table->GetCellTotalData(cell), table->GetCellTotalSize(cell)))
            return r;
    }
    return LCDB_NOT_FOUND;
}

bool HoldsValueOf(const BYTE* p, DWORD type)
{
    // The first word of a cell joins flags and type. The type argument must already be in its
    // effective form, because only the stored one is converted here.
    const DWORD word = ReadU32(p);
    return (word & LCDBCELL_VALUE) && LCDBEffectiveType(word & LCDBCELL_TYPEMASK) == type;
}

}  // namespace

DWORD LCDBField::FindValueAsTYPE(DWORD type) const
{
    const DWORD want = LCDBEffectiveType(type);
    return LCDBGuard("LCDBField::FindValueAsTYPE()", [&] {
        return FindInField(m_pTable, m_dwIndex, [&](const BYTE* p, DWORD) {
            return HoldsValueOf(p, LCDB_TYPE) && (ReadU32(p + 4) & LCDBCELL_TYPEMASK) == want;
        });
    });
}

DWORD LCDBField::FindValueAsU32(DWORD value) const
{
    return LCDBGuard("LCDBField::FindValueAsU32()", [&] {
        return FindInField(m_pTable, m_dwIndex,
                           [&](const BYTE* p, DWORD) { return HoldsValueOf(p, LCDB_U32) && ReadU32(p + 4) == value; });
    });
}

DWORD LCDBField::FindValueAsU64(ULONGLONG value) const
{
    return LCDBGuard("LCDBField::FindValueAsU64()", [&] {
        return FindInField(m_pTable, m_dwIndex, [&](const BYTE* p, DWORD) {
            ULONGLONG v;
            // The type test comes first: only a U64 cell is known to have 8 bytes of value after
            // its word.
            return HoldsValueOf(p, LCDB_U64) && (std::memcpy(&v, p + 4, 8), v == value);
        });
    });
}

DWORD LCDBField::FindValueAsSZ(const char* sz) const
{
    const size_t len = sz ? std::strlen(sz) : 0;
    return LCDBGuard("LCDBField::FindValueAsSZ()", [&] {
        return FindInField(m_pTable, m_dwIndex, [&](const BYTE* p, DWORD) {
            const DWORD word = ReadU32(p);
            // A null string asks for a cell without value, so it does not match a cell whose value
            // is an empty string.
            if (!sz)
                return !(word & LCDBCELL_VALUE);
            if (!HoldsValueOf(p, LCDB_SZ))
                return false;
            const DWORD n = ReadU32(p + 4);
            // The stored length n must leave room for a terminator, so "Name" (4 characters) needs
            // n of at least 5. The scan for the end is bounded by n, and the comparison is exact,
            // case included.
            return len < n && strnlen(reinterpret_cast<const char*>(p + 8), n) == len && std::memcmp(p + 8, sz, len) == 0;
        });
    });
}

// ---- LCDBRecord ------------------------------------------------------------------------------

LCDBRecord::LCDBRecord(LCDBTable* table, DWORD index) : m_pTable(table), m_dwIndex(index)
{
    if (!table)
        LCDBThrow(LCDBE_RECORDNOTABLE, "LCDBRecord::LCDBRecord()", std::string());
    // Checked once, here. The object keeps only a number, so deleting records later may leave it
    // on another record or past the end.
    if (index >= table->m_nRecords)
        LCDBThrow(table, LCDBE_RECORDINDEX, "LCDBRecord::LCDBRecord()", nullptr, std::string(),
                  StrFormat("\n\tУказанный индекс записи:\t%u", index));
}

LCDBCell LCDBRecord::operator[](DWORD field) const
{
    // Without this check, field 3 of record 1 in a 3-field table would give cell 6, which is field
    // 0 of record 2.
    if (field >= m_pTable->m_nFields)
        LCDBThrow(m_pTable, LCDBE_FIELDINDEX, "LCDBRecord::operator[]()", nullptr, std::string(),
                  StrFormat("\n\tУказанный индекс поля:\t%u\n\tУказанный индекс записи:\t%u", field, m_dwIndex));
    return LCDBGuard("LCDBRecord::operator[]()",
                     [&] { return LCDBCell(m_pTable, m_dwIndex * m_pTable->m_nFields + field); });
}

LCDBCell LCDBRecord::operator[](const char* fieldName) const
{
    return LCDBGuard("LCDBRecord::operator[]()", [&] { return (*this)[m_pTable->GetFieldIndex(fieldName)]; });
}

// ---- LCDBTable -------------------------------------------------------------------------------

LCDBTable::LCDBTable(DWORD growStep, BOOL bShow, BOOL bThrow)
    : m_Cells(growStep, (bShow ? LC_ERRMODE_SHOW : 0) | (bThrow ? LC_ERRMODE_THROW : 0)),
      m_dwErrMode((bShow ? LC_ERRMODE_SHOW : 0) | (bThrow ? LC_ERRMODE_THROW : 0)),
      m_dwGrowStep(growStep)
{
}

LCDBTable::LCDBTable(const LCDBTable& src)
    : m_Cells(src.m_Cells),
      m_nFields(src.m_nFields),
      m_nRecords(src.m_nRecords),
      m_dwErrMode(src.m_dwErrMode),
      m_dwGrowStep(src.m_dwGrowStep)
{
    // A table that is its own header must point at the copy, not at the source. Otherwise the
    // header is cloned through CloneTable, which keeps its class, and the copy owns the clone.
    if (src.IsOwnHeader())
        m_pHeader = this;
    else if (src.m_pHeader)
        m_pHeader = src.m_pHeader->CloneTable();
}

LCDBTable::~LCDBTable()
{
    m_nFields = 0;
    m_nRecords = 0;
    // A root table points at itself, and deleting that pointer would re-enter this destructor.
    // Other headers belong to their table.
    if (m_pHeader != this)
        delete m_pHeader;
    m_pHeader = nullptr;
}

LCDBTable* LCDBTable::CloneTable() const
{
    return new LCDBTable(*this);
}

const char* LCDBTable::GetClassName() const { return "LCDBTable"; }

bool LCDBTable::IsDerivedFrom(const char* className) const
{
    return className && std::strcmp(className, "LCDBTable") == 0;
}

// Empty hooks for derived tables. The code below calls OnInsRecord and OnInsField after the
// change, but OnDelRecord and OnDelField before it, while the old data can still be read.
void LCDBTable::OnCtrlRefresh(LCDBTableCtrl*) {}
bool LCDBTable::GetCtrlItemText(DWORD, DWORD, std::string&) { return false; }
bool LCDBTable::ViewCellAsText(DWORD, DWORD, std::string&) { return false; }
void LCDBTable::OnSetCtrl(LCDBTableCtrl*) {}
void LCDBTable::OnUnSetCtrl(LCDBTableCtrl*) {}
void LCDBTable::OnInsField(DWORD, DWORD) {}
void LCDBTable::OnInsRecord(DWORD, DWORD) {}
void LCDBTable::OnDelRecord(DWORD, DWORD) {}
void LCDBTable::OnDelField(DWORD, DWORD) {}

void LCDBTable::InternalInit()
{
    // A second call does nothing. The header is itself an LCDBTable, so creating it in the base
    // constructor would recurse without end; a plain table therefore needs this call before fields
    // can be added.
    if (m_pHeader)
        return;
    try {
        m_pHeader = new LCDBTableHeader(m_dwErrMode);
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, "LCDBTable::InternalInit()");
        throw;
    } catch (const std::bad_alloc&) {
        LCDBThrow(this, LCDBE_HEADERCREATE, "LCDBTable::InternalInit()", "new LCDBTableHeader()",
                  "Недостаточно памяти", std::string());
    }
}

LCDBTable* LCDBTable::GetHeader() const
{
    if (!m_pHeader)
        LCDBThrow(this, LCDBE_NOHEADER, "LCDBTable::GetHeader()", nullptr, std::string(), std::string());
    return m_pHeader;
}

DWORD LCDBTable::AddRecord()
{
    return LCDBGuard("LCDBTable::AddRecord()", [&] { return InsRecord(m_nRecords); });
}

DWORD LCDBTable::InsRecord(DWORD index)
{
    // The details are written only for a failure: records are inserted by the thousand.
    const auto details = [&] {
        return StrFormat("\n\tИндекс вставки записи:\t\t%u\n\tКоличество вставляемых записей:\t%u", index, 1u);
    };
    // An index equal to m_nRecords is allowed and appends; AddRecord relies on it.
    if (index > m_nRecords)
        LCDBThrow(this, LCDBE_RECORDINDEX, "LCDBTable::InsRecord()", nullptr, std::string(), details());
    if (m_nRecords == 0xFFFFFFFF)
        LCDBThrow(this, LCDBE_RECORDOVERFLOW, "LCDBTable::InsRecord()", nullptr, std::string(), details());
    if (m_nFields == 0)
        LCDBThrow(this, LCDBE_NOFIELDS, "LCDBTable::InsRecord()", nullptr, std::string(), details());
    LCDBGuard("LCDBTable::InsRecord()", [&] {
        // The new cells carry their field's type, inherited, without value.
        std::vector<DWORD> words(m_nFields);
        for (DWORD f = 0; f < m_nFields; ++f)
            words[f] = GetFieldType(f) | LCDBCELL_INHERITED;
        try {
            // The cells of the record go in with one call: with 2 fields, record 3 starts at cell
            // 6. The counter moves only afterwards, so a failed insertion leaves it unchanged.
            m_Cells.InsElems(index * m_nFields, words.data(), 4, m_nFields);
        } catch (CException* e) {
            LCDBRethrow(e, this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::InsElem()", details());
        } catch (const std::bad_alloc&) {
            LCDBThrow(this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::InsElem()", "Недостаточно памяти", details());
        }
        ++m_nRecords;
    });
    OnInsRecord(index, 1);
    return index;
}

void LCDBTable::DelRecord(DWORD index, DWORD count)
{
    const auto details = [&] {
        return StrFormat("\n\tИндекс удаляемой записи:\t\t%u\n\tКоличество удаляемых записей:\t%u", index, count);
    };
    if (index >= m_nRecords)
        LCDBThrow(this, LCDBE_RECORDINDEX, "LCDBTable::DelRecord()", nullptr, std::string(), details());
    // Subtracting avoids the wrap that index + count could have, and index is already known to be
    // below m_nRecords.
    if (count > m_nRecords - index)
        LCDBThrow(this, LCDBE_RECORDCOUNT, "LCDBTable::DelRecord()", nullptr, std::string(), details());
    if (count == 0)
        return;
    // The hook can still read the records, and if it throws, nothing has been removed.
    OnDelRecord(index, count);
    if (m_nFields) {
        try {
            m_Cells.DelElem(index * m_nFields, count * m_nFields);
        } catch (CException* e) {
            LCDBRethrow(e, this, LCDBE_TABLECOLLECTION, "LCDBTable::DelRecord()", "LCCollectVSE::DelElem()", details());
        }
    }
    m_nRecords -= count;
}

DWORD LCDBTable::DelAllRecords()
{
    // DelRecord rejects index 0 in an empty table, so that case ends here.
    if (m_nRecords == 0)
        return 0;
    const DWORD n = m_nRecords;
    LCDBGuard("LCDBTable::DelAllRecords()", [&] { DelRecord(0, n); });
    return n;
}

void LCDBTable::AddField(const char* name, DWORD type, const char* desc)
{
    LCDBGuard("LCDBTable::AddField()", [&] { InternalInsField(m_nFields, name, type, desc); });
}

// Adds the header record, raises the counter, then adds the cells, and undoes these steps if a
// later one or the hook throws. Existing records get a cell in the new column that has the field's
// type, marked inherited, and no value.
void LCDBTable::InternalInsField(DWORD index, const char* name, DWORD type, const char* desc)
{
    const DWORD eff = LCDBEffectiveType(type);
    const auto details = [&] { return InsFieldDetails(index, name, eff, desc); };
    if (index > m_nFields)
        LCDBThrow(this, LCDBE_FIELDINDEX, "LCDBTable::InternalInsField()", nullptr, std::string(), details());
    if (m_nFields == 0xFFFFFFFF)
        LCDBThrow(this, LCDBE_FIELDOVERFLOW, "LCDBTable::InternalInsField()", nullptr, std::string(), details());
    LCDBTable* header = LCDBGuard("LCDBTable::InternalInsField()", [&] { return GetHeader(); });
    LCDBGuard("LCDBTable::InternalInsField()", [&] { header->InsRecord(index); });
    ++m_nFields;

    bool cellsInserted = false;
    try {
        LCDBRecord rec(header, index);
        rec[0].SetValueAsSZ(name);
        LCDBCellObject(rec[1]).SetValueAsTYPE(eff);
        rec[2].SetValueAsSZ(desc);
        const DWORD word = GetFieldType(index) | LCDBCELL_INHERITED;
        if (m_nRecords) {
            // Rebuild the cells with the new column in one pass; the old ones stay until the swap.
            LCDBCellStore cells = m_Cells.MakeEmpty();
            try {
                const DWORD oldFields = m_nFields - 1;
                // m_nFields already counts the new column, so the product is the new number of
                // cells; each record adds one cell of 4 bytes.
                CellsBuilder built(static_cast<size_t>(m_nRecords) * m_nFields,
                                   m_Cells.GetUsedSize() + 4ull * m_nRecords);
                for (DWORD r = 0; r < m_nRecords; ++r) {
                    // Runs one step past the old fields so that a column can also go at the end.
                    // With old cells A B, index 1 gives A, new, B and index 2 gives A, B, new.
                    for (DWORD f = 0; f <= oldFields; ++f) {
                        if (f == index)
                            built.Add(&word, 4);
                        if (f < oldFields) {
                            const DWORD c = r * oldFields + f;
                            built.Add(m_Cells.GetElemAddress(c), m_Cells.GetElemSize(c));
                        }
                    }
                }
                cells.Assign(built.ends, built.bytes);
            } catch (CException* e) {
                LCDBRethrow(e, this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::InsElem()", details());
            } catch (const std::bad_alloc&) {
                LCDBThrow(this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::InsElem()", "Недостаточно памяти",
                          details());
            }
            // The swap is the commit point: a failure before it leaves the old cells in place. The
            // flag then tells the rollback that there is a column to take out.
            m_Cells.Swap(cells);
            cellsInserted = true;
        }
        OnInsField(index, 1);
    } catch (CException* any) {
        // Any other exception (from a hook) becomes the engine's, so that the rollback can report it.
        LCDBTableException* e = dynamic_cast<LCDBTableException*>(any);
        if (!e) {
            std::vector<char> buf(512, '\0');
            std::string message;
            if (any->GetErrorMessage(buf.data(), static_cast<UINT>(buf.size())))
                message = buf.data();
            any->Delete();
            e = new LCDBTableException(this, LCDBE_TABLECOLLECTION, nullptr, nullptr, message, details());
        }
        // Roll back: the column, the header record, the count.
        try {
            // True only when the hook threw after the swap; otherwise the cells still have the old
            // layout and only the header and counter need undoing.
            if (cellsInserted) {
                LCDBCellStore cells = m_Cells.MakeEmpty();
                try {
                    CellsBuilder built(m_Cells.GetCount(), m_Cells.GetUsedSize());
                    // m_nFields still includes the new column here, so with 3 fields and index 1
                    // the cells 1, 4 and 7 are dropped. Lowering the counter earlier would pick
                    // the wrong cells.
                    for (DWORD c = 0; c < m_Cells.GetCount(); ++c)
                        if (c % m_nFields != index)
                            built.Add(m_Cells.GetElemAddress(c), m_Cells.GetElemSize(c));
                    cells.Assign(built.ends, built.bytes);
                } catch (CException* e2) {
                    LCDBRethrow(e2, this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::DelElem()",
                                details() + StrFormat("\n\tИндекс удаляемой ячейки:\t\t%u", index));
                } catch (const std::bad_alloc&) {
                    LCDBThrow(this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::DelElem()", "Недостаточно памяти",
                              details() + StrFormat("\n\tИндекс удаляемой ячейки:\t\t%u", index));
                }
                m_Cells.Swap(cells);
            }
            header->DelRecord(index, 1);
            --m_nFields;
        } catch (LCDBTableException* e2) {
            // The rollback itself failed, so cells, header and counter may disagree. The second
            // exception takes over the first one's report and is marked fatal; the first is
            // released once its text has been copied.
            LCDBTableException::AddToStack(e, "LCDBTable::InternalInsField()");
            e2->m_strDetails += StrFormat(
                "\n\nДанная исключительная ситуация возникла в процессе обработки другой исключительной ситуации. "
                "Целостность данных таблицы нарушена. Продолжение работы приложения невозможно. Текст исходной "
                "исключительной ситуации:\n\n%s",
                e->BuildReport().c_str());
            e->Delete();
            e2->m_bFatal = true;
            throw e2;
        }
        LCDBTableException::AddToStack(e, "LCDBTable::InternalInsField()");
        // Not a bare throw: that would rethrow the caught pointer, which is already deleted when e
        // was made from another exception.
        throw e;
    }
}

void LCDBTable::DelAll()
{
    LCDBGuard("LCDBTable::DelAll()", [&] {
        // Records go first, because DelRecord needs m_nFields to find their cells. The header
        // object itself stays, so fields can be added again at once, as LCDBTNamedValues::PackLoad
        // does.
        DelAllRecords();
        if (m_nFields) {
            OnDelField(0, m_nFields);
            GetHeader()->DelAllRecords();
            m_nFields = 0;
        }
    });
}

DWORD LCDBTable::FindField(const char* name) const
{
    return LCDBGuard("LCDBTable::FindField()", [&] {
        LCDBTable* header = GetHeader();
        // LCDBField throws for a column that does not exist, so a header without fields is
        // answered here.
        if (header->m_nFields == 0)
            return LCDB_NOT_FOUND;
        // Column 0 of the header is the name, and the record found is the field number.
        // InternalInsField does not refuse duplicate names; the first one is returned.
        return LCDBField(header, 0u).FindValueAsSZ(name);
    });
}

DWORD LCDBTable::GetFieldIndex(const char* name) const
{
    const DWORD index = LCDBGuard("LCDBTable::GetFieldIndex()", [&] { return FindField(name); });
    if (index == LCDB_NOT_FOUND)
        LCDBThrow(this, LCDBE_FIELDNAME, "LCDBTable::GetFieldIndex()", nullptr, std::string(),
                  StrFormat("\n\tУказанное имя поля:\t%s", name ? name : "(null)"));
    return index;
}

const char* LCDBTable::GetFieldName(DWORD field) const
{
    // The text lies in the header record, so copy it if it must outlive adding or removing fields.
    return LCDBGuard("LCDBTable::GetFieldName()", [&] { return LCDBRecord(GetHeader(), field)[0].GetValueAsSZ(); });
}

DWORD LCDBTable::GetFieldType(DWORD field) const
{
    // On a header table the same call reads the root, and on the root it reads the root itself,
    // which ends the chain.
    return LCDBGuard("LCDBTable::GetFieldType()", [&] { return LCDBRecord(GetHeader(), field)[1].GetValueAsTYPE(); });
}

const char* LCDBTable::GetFieldDesc(DWORD field) const
{
    return LCDBGuard("LCDBTable::GetFieldDesc()", [&] { return LCDBRecord(GetHeader(), field)[2].GetValueAsSZ(); });
}

const char* LCDBTable::PeekFieldName(DWORD field, bool* unreadable) const noexcept
{
    // Never through the typed reads: their errors describe the cell with this very name.
    bool bad = true;
    const char* name = nullptr;
    const LCDBTable* header = m_pHeader;
    // The flag stays true if one of these range checks fails, so a caller can tell an unreadable
    // name from a field that simply has none.
    if (header && field < header->m_nRecords && header->m_nFields) {
        const unsigned long long cell = static_cast<unsigned long long>(field) * header->m_nFields;
        if (cell < header->GetCellCount())
            name = LCDBCell(const_cast<LCDBTable*>(header), static_cast<DWORD>(cell)).PeekValueAsSZ(&bad);
    }
    if (unreadable)
        *unreadable = bad;
    return name;
}

DWORD LCDBTable::GetCellTotalSize(DWORD cell) const
{
    if (cell >= m_Cells.GetCount())
        LCDBThrow(this, LCDBE_TABLECOLLECTION, "LCDBTable::GetCellTotalSize()", "LCCollectVSE::GetElemSize()",
                  "LCBoundException: Index of array or collection is outside from limits",
                  StrFormat("\n\tУказанный индекс ячейки:\t\t%u\n\tУказанное количество ячеек:\t%u", cell, 1u));
    return m_Cells.GetElemSize(cell);
}

BYTE* LCDBTable::GetCellTotalData(DWORD cell) const
{
    // The address returned points into the cell store, which InternalInsField replaces as a whole,
    // so it has to be fetched again after a field is added.
    if (cell >= m_Cells.GetCount())
        LCDBThrow(this, LCDBE_TABLECOLLECTION, "LCDBTable::GetCellTotalData()", "LCCollectVSE::GetElemAddress()",
                  "LCBoundException: Index of array or collection is outside from limits",
                  StrFormat("\n\tУказанный индекс ячейки:\t%u", cell));
    BYTE* p = m_Cells.GetElemAddress(cell);
    if (!p)
        LCDBThrow(this, LCDBE_TABLECOLLECTION, "LCDBTable::GetCellTotalData()", "LCCollectVSE::GetElemAddress()",
                  "Получен нулевой указатель на область памяти, занимаемую ячейкой",
                  StrFormat("\n\tУказанный индекс ячейки:\t%u", cell));
    return p;
}

void LCDBTable::ReplaceCell(DWORD cell, const BYTE* data, DWORD size)
{
    // Evaluated only on failure. The index is tested before the size is read, so that describing a
    // bad cell number does not cause a second error.
    const auto details = [&] {
        return StrFormat("\n\tИндекс ячейки в таблице:\t\t\t%u\n\tТекущий размер ячейки:\t\t\t%u\n\tУстанавливаемый "
                         "размер ячейки:\t\t%u\n\tТекущий размер коллекции данных таблицы:\t%u",
                         cell, cell < m_Cells.GetCount() ? m_Cells.GetElemSize(cell) : 0u, size, m_Cells.GetUsedSize());
    };
    try {
        m_Cells.RepElem(cell, data, size);
    } catch (CException* e) {
        LCDBRethrow(e, this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::RepElem()", details());
    } catch (const std::bad_alloc&) {
        LCDBThrow(this, LCDBE_TABLECOLLECTION, nullptr, "LCCollectVSE::RepElem()", "Недостаточно памяти", details());
    }
}

// ---- Header and root -------------------------------------------------------------------------

LCDBTableHeader::LCDBTableHeader(DWORD errMode)
    : LCDBTable(16, (errMode & LC_ERRMODE_SHOW) != 0, (errMode & LC_ERRMODE_THROW) != 0)
{
    try {
        // The header of a header is a root, not another LCDBTableHeader, which is what stops the
        // nesting.
        m_pHeader = new LCDBTableHeaderRoot(errMode);
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, "LCDBTableHeader::LCDBTableHeader()");
        throw;
    } catch (const std::bad_alloc&) {
        LCDBThrow(this, LCDBE_ROOTCREATE, "LCDBTableHeader::LCDBTableHeader()", "new LCDBTableHeaderRoot()",
                  "Недостаточно памяти", std::string());
    }
    // The root has one record per header column, so this gives 3: Name, Type and Desc.
    m_nFields = m_pHeader->m_nRecords;
}

LCDBTable* LCDBTableHeader::CloneTable() const { return new LCDBTableHeader(*this); }
const char* LCDBTableHeader::GetClassName() const { return "LCDBTableHeader"; }

bool LCDBTableHeader::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "LCDBTableHeader") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTableHeaderRoot::LCDBTableHeaderRoot(DWORD errMode)
    : LCDBTable(4, (errMode & LC_ERRMODE_SHOW) != 0, (errMode & LC_ERRMODE_THROW) != 0)
{
    MakeOwnHeader();
    try {
        const DWORD empty[9] = {};
        // Three records of three cells are placed as bare words, because InsRecord would ask the
        // root for field types it does not hold yet.
        m_Cells.InsElems(0, empty, 4, 9);
    } catch (CException* e) {
        LCDBRethrow(e, this, LCDBE_TABLECOLLECTION, "LCDBTableHeaderRoot::LCDBTableHeaderRoot()",
                    "LCCollectVSE::AddElem()", std::string());
    } catch (const std::bad_alloc&) {
        LCDBThrow(this, LCDBE_TABLECOLLECTION, "LCDBTableHeaderRoot::LCDBTableHeaderRoot()", "LCCollectVSE::AddElem()",
                  "Недостаточно памяти", std::string());
    }
    // Set before the rows are filled, since LCDBRecord checks its indexes against these counters.
    m_nFields = 3;
    m_nRecords = 3;
    struct Row {
        const char* name;
        DWORD type;
        const char* desc;
    };
    // Row r describes column r of this same table. The order is fixed: GetFieldName, GetFieldType
    // and GetFieldDesc read columns 0, 1 and 2 by number.
    static const Row rows[3] = {{"Name", LCDB_SZ, "Имя поля"}, {"Type", LCDB_TYPE, "Тип поля"}, {"Desc", LCDB_SZ, "Описание"}};
    LCDBGuard("LCDBTableHeaderRoot::LCDBTableHeaderRoot()", [&] {
        for (DWORD r = 0; r < 3; ++r) {
            LCDBRecord rec(this, r);
            rec[0].SetValueAsSZ(rows[r].name);
            LCDBCellObject(rec[1]).SetValueAsTYPE(rows[r].type);
            rec[2].SetValueAsSZ(rows[r].desc);
        }
    });
}

// The base copy sees that the source is its own header and points the new root at itself, so no
// further header is cloned.
LCDBTableHeaderRoot::LCDBTableHeaderRoot(const LCDBTableHeaderRoot& src) : LCDBTable(src) {}

LCDBTable* LCDBTableHeaderRoot::CloneTable() const { return new LCDBTableHeaderRoot(*this); }
const char* LCDBTableHeaderRoot::GetClassName() const { return "LCDBTableHeaderRoot"; }

bool LCDBTableHeaderRoot::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "LCDBTableHeaderRoot") == 0) || LCDBTable::IsDerivedFrom(className);
}

DWORD FindRecordByKeySZ(const char* sz, LCDBTable* table)
{
    // The key is the first column. A null table or one without fields throws in LCDBField; a null
    // string finds the first record whose key has no value.
    return LCDBGuard("FindRecordByKeySZ()", [&] { return LCDBField(table, 0u).FindValueAsSZ(sz); });
}
