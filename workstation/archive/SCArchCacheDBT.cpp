#include "workstation/archive/SCArchCacheDBT.h"

#include <cstring>
#include <utility>

namespace {
// The cache grows by whole batches of events, not by a few bytes at a time.
constexpr DWORD kCacheGrowStep = 64 * 1024;
}  // namespace

SCArchCacheDBT::SCArchCacheDBT() : LCDBTable(kCacheGrowStep)
{
    InternalInit();
}

const char* SCArchCacheDBT::GetClassName() const { return "SCArchCacheDBT"; }

bool SCArchCacheDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCArchCacheDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTable* SCArchCacheDBT::CloneTable() const { return new SCArchCacheDBT(*this); }

void SCArchCacheDBT::InternalInit()
{
    LCDBGuard("SCArchCacheDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        AddField("DateTime", LCDB_I64, "Дата/Время");
        AddField("Segment", LCDB_SZ, "Сегмент");
        AddField("Message", LCDB_SZ, "Сообщение");
    });
}

void SCArchCacheDBT::SetRecord(DWORD index, LONGLONG time, const char* segment, const char* message)
{
    LCDBGuard("SCArchCacheDBT::SetRecord()", [&] {
        LCDBRecord rec(this, index);
        rec[0u].SetValueAsI64(time);
        rec[1u].SetValueAsSZ(segment);
        rec[2u].SetValueAsSZ(message);
    });
}

DWORD SCArchCacheDBT::AppendRecord(LONGLONG time, const char* segment, const char* message)
{
    return LCDBGuard("SCArchCacheDBT::AppendRecord()", [&] {
        const DWORD index = AddRecord();
        try {
            SetRecord(index, time, segment, message);
        } catch (...) {
            DelRecord(index);
            throw;
        }
        return index;
    });
}

void SCArchCacheDBT::GetRecord(DWORD index, LONGLONG& time, const char*& segment, const char*& message)
{
    // The writer reads every event of a batch: the cells are read in place, a type word, then a
    // fixed value or a length and the bytes, the way the typed readers take them. A cell without
    // its own value of the field's type goes through the typed reader, which refuses it.
    const auto holds = [](const BYTE* p, DWORD type) {
        DWORD word;
        std::memcpy(&word, p, 4);
        return (word & LCDBCELL_VALUE) && LCDBEffectiveType(word & LCDBCELL_TYPEMASK) == type;
    };
    const auto text = [&](DWORD field) -> const char* {
        const BYTE* p = GetCellTotalData(index * m_nFields + field);
        DWORD n;
        if (!holds(p, LCDB_SZ))
            return LCDBRecord(this, index)[field].GetValueAsSZ();
        std::memcpy(&n, p + 4, 4);
        return std::memchr(p + 8, 0, n) ? reinterpret_cast<const char*>(p + 8) : "";
    };
    if (index >= m_nRecords || m_nFields != 3)
        LCDBRecord(this, index)[0u].GetValueAsI64();  // throws as the readers do
    const BYTE* t = GetCellTotalData(index * m_nFields);
    if (holds(t, LCDB_I64))
        std::memcpy(&time, t + 4, 8);
    else
        time = LCDBRecord(this, index)[0u].GetValueAsI64();
    segment = text(1);
    message = text(2);
}

bool SCArchSwapRecords(LCDBTable& a, LCDBTable& b)
{
    if (a.m_nFields != b.m_nFields)
        return false;
    a.m_Cells.Swap(b.m_Cells);
    std::swap(a.m_nRecords, b.m_nRecords);
    return true;
}
