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
    // The writer reads every event of a batch: a cell that holds its own value of the field's type
    // is read in place; any other goes through the typed reader, which refuses it.
    const LCDBRecord rec(this, index);
    const BYTE* t = GetCellTotalData(index * m_nFields);
    DWORD word;
    std::memcpy(&word, t, 4);
    if ((word & LCDBCELL_VALUE) && LCDBEffectiveType(word & LCDBCELL_TYPEMASK) == LCDB_I64)
        std::memcpy(&time, t + 4, 8);
    else
        time = rec[0u].GetValueAsI64();
    const auto text = [&](DWORD field) {
        const LCDBCell cell = rec[field];
        const char* sz = cell.PeekValueAsSZ();
        return sz ? sz : cell.GetValueAsSZ();
    };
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
