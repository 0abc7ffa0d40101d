// The packed table form: PackSave, and PackLoad with the checks of everything read.
#include <cstring>
#include <memory>

#include "foundation/LCDBTable.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"

// Holding area for one table's loaded block, owning the parts of its header, or null for a table
// that is its own header. PackLoad fills and checks the whole chain here before CommitParts swaps
// it in, so a failed load merely discards it.
struct LCDBTable::Parts {
    explicit Parts(const LCDBCellStore& like) : cells(like.MakeEmpty()) {}
    LCDBCellStore cells;
    DWORD fields = 0;
    DWORD records = 0;
    std::unique_ptr<Parts> header;
};

namespace {

// Copies the bytes because element data need not be aligned for a DWORD.
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Why a stored cell element is unusable, or null when it is sound.
const char* CheckElement(const BYTE* p, DWORD size)
{
    if (size < 4)
        return "размер ячейки меньше размера слова типа";
    const DWORD word = ReadU32(p);
    if (word & ~LCDBCELL_KNOWNBITS)
        return "в слове типа установлены недопустимые биты";
    const DWORD type = word & LCDBCELL_TYPEMASK;
    // Bytes the value takes after the type word, its length word included. Held in 64 bits so that
    // a stored length near 0xFFFFFFFF fails the size tests instead of wrapping to a small number.
    unsigned long long part = 0;
    if (word & LCDBCELL_VALUE) {
        if (word & LCDBCELL_VARSIZE) {
            if (size < 8)
                return "отсутствует длина значения переменного размера";
            const DWORD n = ReadU32(p + 4);
            part = 4ull + n;
            // An SZ value "Name" has n = 5 with its terminator, so part is 9 and the element needs
            // at least 13 bytes.
            if (4 + part > size)
                return "значение переменного размера выходит за пределы ячейки";
            const BYTE* v = p + 8;
            // memchr over zero bytes finds nothing, so an SZ value of length 0 is refused too.
            if (LCDBEffectiveType(type) == LCDB_SZ && std::memchr(v, 0, n) == nullptr)
                return "строковое значение не завершено нулевым символом";
            if (LCDBEffectiveType(type) == LCDB_ASZ) {
                if (n < 4)
                    return "массив строк короче счётчика строк";
                const DWORD count = ReadU32(v);
                DWORD pos = 4;
                for (DWORD i = 0; i < count; ++i) {
                    // With n = 8 and two strings of one character, pos goes 4, 6, 8. An excessive
                    // count stops once pos reaches n, since each string uses at least one byte.
                    const void* nul = pos < n ? std::memchr(v + pos, 0, n - pos) : nullptr;
                    if (!nul)
                        return "строки массива строк выходят за пределы значения";
                    pos = static_cast<DWORD>(static_cast<const BYTE*>(nul) - v) + 1;
                }
            }
        } else {
            part = LCDBFixedSize(type);
            if (part == 0 || LCDBEffectiveType(type) != type)
                return "значение постоянного размера у типа без такого значения";
            if (4 + part > size)
                return "значение выходит за пределы ячейки";
        }
    }
    // Cannot go below zero: size is at least 4, and both value branches have checked 4 + part
    // against it. The rest belongs to the name: size 18 with part 9 leaves five bytes, enough for
    // four characters and the terminator.
    const unsigned long long rest = size - 4 - part;
    if (word & LCDBCELL_NAME) {
        if (rest && p[size - 1] != 0)
            return "имя ячейки не завершено нулевым символом";
    } else if (rest) {
        return "после значения ячейки находятся лишние данные";
    }
    return nullptr;
}

// Why the cells of a header (one record per field: Name SZ, Type TYPE, Desc SZ) or of the root (the
// same three records of the header's own fields, always alike) are not the engine's, or null. Every
// reader of field names and types relies on them.
const char* CheckHeaderCells(const LCDBCellStore& cells, bool root)
{
    static const char* const kRootNames[3] = {"Name", "Type", "Desc"};
    static const DWORD kRootTypes[3] = {LCDB_SZ, LCDB_TYPE, LCDB_SZ};
    // Offsets are read without size tests, so the elements must have passed CheckElement first,
    // which LoadParts sees to.
    for (DWORD i = 0; i < cells.GetCount(); ++i) {
        const BYTE* p = cells.GetElemAddress(i);
        const DWORD word = ReadU32(p);
        // Three cells per record: cell 7 is column 1 of record 2, the type of Desc.
        const DWORD column = i % 3;
        if (LCDBEffectiveType(word & LCDBCELL_TYPEMASK) != kRootTypes[column])
            return "ячейка заголовка другого типа";
        if (column == 1 && !(word & LCDBCELL_VALUE))
            return "тип поля в заголовке отсутствует";
        if (!root)
            continue;
        // Stays below 3 for the root, because LoadParts accepts a root only with 3 fields and 3
        // records.
        const DWORD record = i / 3;
        if (column == 0 && (!(word & LCDBCELL_VALUE) || ReadU32(p + 4) != 5 || std::memcmp(p + 8, kRootNames[record], 5) != 0))
            return "корневой заголовок не соответствует заголовку таблиц";
        if (column == 1 && (ReadU32(p + 4) & LCDBCELL_TYPEMASK) != kRootTypes[record])
            return "корневой заголовок не соответствует заголовку таблиц";
    }
    return nullptr;
}

[[noreturn]] void RaiseBadTable(LCPacker& packer, const char* cls, const std::string& what)
{
    packer.RaiseError(StrFormat("Загружаемая таблица повреждена (%s).\n\t", cls) + what, 0);
}

}  // namespace

// Adds up the header chain until a table that is its own header. The 64-bit total lets PackSave
// test the limit before narrowing to a DWORD.
unsigned long long LCDBTable::ContentSize() const
{
    unsigned long long size = 44ull + 4ull * m_Cells.GetCount() + m_Cells.GetUsedSize();
    if (!IsOwnHeader())
        size += 4 + GetHeader()->ContentSize();
    return size;
}

void LCDBTable::PackSave(LCPacker& packer)
{
    LCDBTable* header = LCDBGuard("LCDBTable::PackSave()", [&] { return GetHeader(); });
    const unsigned long long size = ContentSize();
    if (size > 0xFFFFFFFFull - 4)
        packer.RaiseError(StrFormat("Размер упакованной таблицы превышает допустимый.\n\tКласс:\t%s\n\tРазмер:\t%llu",
                                    GetClassName(), size),
                          0);
    packer.BeginSave(static_cast<DWORD>(size));
    // Header, cells, field count, record count: LoadParts reads in this same order, so the two
    // must change together.
    if (header != this) {
        LCPacker child(&packer);
        header->PackSave(child);
    }
    {
        LCPacker child(&packer);
        m_Cells.PackSave(child);
    }
    packer.SaveBlock(&m_nFields, 4);
    packer.SaveBlock(&m_nRecords, 4);
}

// The recursion follows the live header chain, not the block, so the data cannot change its depth.
// Each level checks its own counts and elements before the level above goes on.
void LCDBTable::LoadParts(LCPacker& packer, Parts& parts) const
{
    LCDBTable* header = GetHeader();
    packer.BeginLoad();
    if (header != this) {
        parts.header = std::make_unique<Parts>(header->m_Cells);
        LCPacker child(&packer);
        header->LoadParts(child, *parts.header);
    }
    {
        LCPacker child(&packer);
        parts.cells.PackLoad(child);
    }
    packer.LoadBlock(&parts.fields, 4);
    packer.LoadBlock(&parts.records, 4);

    const char* cls = GetClassName();
    // The product needs 64 bits: 65536 fields by 65536 records would wrap to 0 in 32 bits and
    // match an empty cell store.
    if (static_cast<unsigned long long>(parts.fields) * parts.records != parts.cells.GetCount())
        RaiseBadTable(packer, cls,
                      StrFormat("Количество ячеек не равно произведению количества полей на количество записей."
                                "\n\tПолей:\t\t%" PRIu32 "\n\tЗаписей:\t%" PRIu32 "\n\tЯчеек:\t\t%" PRIu32,
                                parts.fields, parts.records, parts.cells.GetCount()));
    // No writer makes records without fields: such a header would only announce work for later.
    if (parts.fields == 0 && parts.records != 0)
        RaiseBadTable(packer, cls,
                      StrFormat("Таблица без полей содержит записи.\n\tЗаписей:\t%" PRIu32, parts.records));
    // A root has no header parts and is measured against itself, which forces 3 by 3. A table with
    // 5 fields needs a header of 3 fields and 5 records.
    const DWORD headerFields = parts.header ? parts.header->fields : parts.fields;
    const DWORD headerRecords = parts.header ? parts.header->records : parts.records;
    if (headerFields != 3 || headerRecords != parts.fields)
        RaiseBadTable(packer, cls,
                      StrFormat("Заголовок не соответствует полям таблицы.\n\tПолей таблицы:\t\t%" PRIu32
                                "\n\tПолей заголовка:\t%" PRIu32 "\n\tЗаписей заголовка:\t%" PRIu32,
                                parts.fields, headerFields, headerRecords));
    for (DWORD i = 0; i < parts.cells.GetCount(); ++i) {
        if (const char* why = CheckElement(parts.cells.GetElemAddress(i), parts.cells.GetElemSize(i)))
            RaiseBadTable(packer, cls,
                          StrFormat("Ячейка %" PRIu32 ": %s.\n\tРазмер ячейки:\t%" PRIu32, i, why,
                                    parts.cells.GetElemSize(i)));
    }
}

void LCDBTable::CheckHeaderParts(LCPacker& packer, const Parts& parts) const
{
    // The header's and the root's parts: the first is the header of this table, the second its own.
    const Parts* header = parts.header.get();
    const Parts* root = header ? header->header.get() : nullptr;
    for (const Parts* p : {header, root}) {
        if (!p)
            continue;
        if (const char* why = CheckHeaderCells(p->cells, p == root))
            RaiseBadTable(packer, GetClassName(), StrFormat("Заголовок повреждён: %s.", why));
    }
}

void LCDBTable::CommitParts(Parts& parts) noexcept
{
    // The old cells end up in parts and are released with it when PackLoad ends.
    m_Cells.Swap(parts.cells);
    m_nFields = parts.fields;
    m_nRecords = parts.records;
    // The header object stays in place and only its content changes, so pointers to it remain
    // valid.
    if (parts.header && m_pHeader && m_pHeader != this)
        m_pHeader->CommitParts(*parts.header);
}

void LCDBTable::PackLoad(LCPacker& packer)
{
    LCDBGuard("LCDBTable::PackLoad()", [&] { GetHeader(); });
    Parts parts(m_Cells);
    LoadParts(packer, parts);
    CheckHeaderParts(packer, parts);
    // Only a sound block reaches the table: the hooks see the old content go and the new one come.
    if (m_nRecords)
        OnDelRecord(0, m_nRecords);
    if (m_nFields)
        OnDelField(0, m_nFields);
    CommitParts(parts);
    // The counts are now the loaded ones. Fields are announced before records, the reverse of the
    // removal above.
    if (m_nFields)
        OnInsField(0, m_nFields);
    if (m_nRecords)
        OnInsRecord(0, m_nRecords);
}
