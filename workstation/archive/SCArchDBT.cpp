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
    const unsigned char* text = sqlite3_column_text(stmt, col);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

DWORD SCArchDBT::AddRow(sqlite3_stmt* stmt)
{
    std::string date, time;
    SCArchFormatTime(sqlite3_column_int64(stmt, 1), date, time);
    return LCDBGuard("SCArchDBT::AddRow()", [&] {
        const DWORD index = AddRecord();
        try {
            SetRecord(index, static_cast<DWORD>(sqlite3_column_int64(stmt, 0)), date.c_str(), time.c_str(),
                      ColumnText(stmt, 2), ColumnText(stmt, 3));
        } catch (...) {
            DelRecord(index);
            throw;
        }
        return index;
    });
}

void SCArchFormatTime(LONGLONG t, std::string& date, std::string& time)
{
    date.clear();
    time.clear();
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (static_cast<LONGLONG>(tt) != t || !localtime_r(&tt, &tm))
        return;
    char buf[128];
    if (std::strftime(buf, sizeof buf, "%d.%m.%Y", &tm))
        date = buf;
    if (std::strftime(buf, sizeof buf, "%H:%M:%S", &tm))
        time = buf;
}
