/*
 * Keeps scheme objects as records of an eight-column table and converts between those cells and
 * plain SCSchemeRecord values. The constructor declares the columns from one static list, and
 * HasSchemeColumns later compares a table against that same list. Writing splits an object's lines
 * into four parallel coordinate arrays; reading joins them again and tolerates absent or mistyped
 * cells. Adding and copying records both go through SetSchemeRecord, so the cell layout is written
 * in one place. Check HasSchemeColumns before reading a loaded table, since cells are addressed by
 * fixed column index.
 */
#include "workstation/scheme/SCSchemeFileDBT.h"

#include <algorithm>
#include <cstring>

namespace {

struct Column {
    const char* key;
    DWORD type;
    const char* caption;
};

// The order must match the enum in the header: entries are added as fields in this sequence, while
// the record methods address cells by enum value.
const Column kColumns[SCSchemeFileDBT::FieldCount] = {
    {"SegmentName", LCDB_SZ, "Название участка"},
    {"X", LCDB_I32, "X-смещение объекта"},
    {"Y", LCDB_I32, "Y-смещение объекта"},
    {"x1", LCDB_PI32, "Массив x1-координат линий"},
    {"y1", LCDB_PI32, "Массив y1-координат линий"},
    {"x2", LCDB_PI32, "Массив x2-координат линий"},
    {"y2", LCDB_PI32, "Массив y2-координат линий"},
    {"PenGroup", LCDB_U32, "Группа перьев для отображения различных состояний"},
};

// Presence is tested as well as type, so readers skip a cell of the right type that has no value
// and keep their default.
bool Holds(const LCDBCell& cell, DWORD type)
{
    return cell.IsValuePresent() && LCDBEffectiveType(cell.GetType()) == type;
}

// The elements of an I32 array cell; none for a cell that is not one.
std::vector<LONG> ReadArray(const LCDBCell& cell)
{
    std::vector<LONG> out;
    if (!Holds(cell, LCDB_PI32))
        return out;
    // The cell size is in bytes: 12 bytes give 3 elements, and a trailing remainder shorter than
    // one LONG is dropped by the division.
    out.resize(cell.GetSize() / sizeof(LONG));
    if (!out.empty())
        std::memcpy(out.data(), cell.GetValueAsPI32(), out.size() * sizeof(LONG));
    return out;
}

void WriteArray(LCDBCell cell, const std::vector<LONG>& values)
{
    // A non-null address even for no lines: a null one would leave the cell without a value.
    static const LONG kNone = 0;
    cell.SetValueAsPI32(static_cast<DWORD>(values.size()), values.empty() ? &kNone : values.data());
}

}  // namespace

SCSchemeFileDBT::SCSchemeFileDBT()
{
    InternalInit();
}

const char* SCSchemeFileDBT::GetClassName() const { return "SCSchemeFileDBT"; }

bool SCSchemeFileDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCSchemeFileDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTable* SCSchemeFileDBT::CloneTable() const { return new SCSchemeFileDBT(*this); }

void SCSchemeFileDBT::InternalInit()
{
    LCDBGuard("SCSchemeFileDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        for (const Column& c : kColumns)
            AddField(c.key, c.type, c.caption);
    });
}

// Copies by value rather than cell by cell, so the target is normalised: a source cell without a
// value arrives as a written 0 or empty name, and coordinate arrays arrive with equal lengths.
void SCSchemeFileDBT::CopyRecord(DWORD dst, SCSchemeFileDBT& src, DWORD srcRecord)
{
    LCDBGuard("SCSchemeFileDBT::CopyRecord()", [&] { SetSchemeRecord(dst, src.GetSchemeRecord(srcRecord)); });
}

bool SCSchemeFileDBT::HasSchemeColumns() const
{
    // Extra columns after the eighth are accepted; fewer than eight fail here, before any field is
    // looked up.
    if (m_nFields < FieldCount)
        return false;
    // A header cell that cannot be read is a table of other columns.
    try {
        for (DWORD i = 0; i < FieldCount; ++i) {
            const char* name = PeekFieldName(i);
            if (!name || std::strcmp(name, kColumns[i].key) != 0 ||
                LCDBEffectiveType(GetFieldType(i)) != kColumns[i].type)
                return false;
        }
    } catch (CException* e) {
        // MFC exceptions caught by pointer are released with Delete(), not the delete operator.
        e->Delete();
        return false;
    }
    return true;
}

DWORD SCSchemeFileDBT::AddSchemeRecord(const SCSchemeRecord& rec)
{
    return LCDBGuard("SCSchemeFileDBT::AddSchemeRecord()", [&] {
        const DWORD index = AddRecord();
        SetSchemeRecord(index, rec);
        return index;
    });
}

void SCSchemeFileDBT::SetSchemeRecord(DWORD index, const SCSchemeRecord& rec)
{
    LCDBGuard("SCSchemeFileDBT::SetSchemeRecord()", [&] {
        // Lines (10,20)-(30,40) and (30,40)-(30,90) become x1 {10,30}, y1 {20,40}, x2 {30,30}, y2
        // {40,90}.
        std::vector<LONG> x1, y1, x2, y2;
        for (const RECT& line : rec.lines) {
            x1.push_back(line.left);
            y1.push_back(line.top);
            x2.push_back(line.right);
            y2.push_back(line.bottom);
        }
        LCDBRecord r(this, index);
        r[SegmentName].SetValueAsSZ(rec.strName.c_str());
        r[X].SetValueAsI32(rec.nX);
        r[Y].SetValueAsI32(rec.nY);
        WriteArray(r[X1], x1);
        WriteArray(r[Y1], y1);
        WriteArray(r[X2], x2);
        WriteArray(r[Y2], y2);
        r[PenGroup].SetValueAsU32(rec.dwPenGroup);
    });
}

SCSchemeRecord SCSchemeFileDBT::GetSchemeRecord(DWORD index)
{
    return LCDBGuard("SCSchemeFileDBT::GetSchemeRecord()", [&] {
        SCSchemeRecord out;
        LCDBRecord r(this, index);
        // strnlen bounds the name by the cell size, so a text without a terminating zero is not
        // read past its end.
        if (const LCDBCell c = r[SegmentName]; Holds(c, LCDB_SZ) && c.GetSize() > 0)
            out.strName.assign(c.GetValueAsSZ(), strnlen(c.GetValueAsSZ(), c.GetSize()));
        if (const LCDBCell c = r[X]; Holds(c, LCDB_I32))
            out.nX = c.GetValueAsI32();
        if (const LCDBCell c = r[Y]; Holds(c, LCDB_I32))
            out.nY = c.GetValueAsI32();
        if (const LCDBCell c = r[PenGroup]; Holds(c, LCDB_U32))
            out.dwPenGroup = c.GetValueAsU32();
        const std::vector<LONG> x1 = ReadArray(r[X1]);
        const std::vector<LONG> y1 = ReadArray(r[Y1]);
        const std::vector<LONG> x2 = ReadArray(r[X2]);
        const std::vector<LONG> y2 = ReadArray(r[Y2]);
        // Lengths 3, 3, 2 and 3 give two lines, which keeps index k valid in all four arrays.
        const size_t n = std::min({x1.size(), y1.size(), x2.size(), y2.size()});
        out.lines.reserve(n);
        for (size_t k = 0; k < n; ++k)
            out.lines.push_back(RECT{x1[k], y1[k], x2[k], y2[k]});
        return out;
    });
}
