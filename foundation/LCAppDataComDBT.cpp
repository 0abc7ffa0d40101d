/*
 * Keeps one table record per component and remembers which folders and registry keys were created
 * for it. The constructor declares the fields; readers and writers then find the record by
 * component ID and handle the locations as one string list in a single cell. Writing merges new
 * entries into the stored list.
 */
#include "foundation/LCAppDataComDBT.h"

#include <cstring>

namespace {
// These numbers are positions in the AddField sequence of InternalInit: ID is added first (0) and
// CreatedLocations ninth (8). Inserting or reordering fields there means changing them here.
constexpr DWORD kFieldID = 0;
constexpr DWORD kFieldCreated = 8;

// The created-locations cell as a list; a cell of another type or without value gives an empty one.
void ReadList(LCDBTable& table, DWORD record, LCASTR& list)
{
    list.DelAll();
    try {
        LCDBCell cell = LCDBRecord(&table, record)[kFieldCreated];
        const BYTE* data = cell.GetValueAsASZ();
        if (!list.SetFromBlock(data, cell.GetSize()))
            list.DelAll();
    } catch (LCDBTableException* e) {
        // Just these two codes mean an empty list; other table errors travel on to the caller, so
        // a real failure is not mistaken for a component without locations.
        if (e->m_dwCode != LCDBE_TYPEMISMATCH && e->m_dwCode != LCDBE_NOVALUE)
            throw;
        e->Delete();
    }
}
}  // namespace

LCAppDataComDBT::LCAppDataComDBT() { InternalInit(); }

const char* LCAppDataComDBT::GetClassName() const { return "LCAppDataComDBT"; }

bool LCAppDataComDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "LCAppDataComDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTable* LCAppDataComDBT::CloneTable() const { return new LCAppDataComDBT(*this); }

void LCAppDataComDBT::InternalInit()
{
    LCDBGuard("LCAppDataComDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        AddField("ID", LCDB_SZ, "Идентификатор");
        AddField("SaveMode", LCDB_U32, "Режим сохранения");
        AddField("Name", LCDB_SZ, "Имя");
        AddField("Ext", LCDB_SZ, "Расширение");
        AddField("AppFolderPrefix", LCDB_SZ, "Префикс");
        AddField("RelativeSubPath", LCDB_SZ, "Относительный путь");
        AddField("Folder", LCDB_SZ, "Заданная папка");
        AddField("RegKey", LCDB_SZ, "Заданный ключ реестра");
        AddField("CreatedLocations", LCDB_ASZ, "Созданные папки/ключи реестра");
    });
}

DWORD LCAppDataComDBT::GetComponentIndex(const LCAppDataCom& com)
{
    // An empty ID is answered before the search, so it cannot match a record whose ID cell is
    // blank.
    if (com.m_strID.empty())
        return LCDB_NOT_FOUND;
    return LCDBGuard("LCAppDataComDBT::GetComponentIndex()",
                     [&] { return GetField(kFieldID).FindValueAsSZ(com.m_strID.c_str()); });
}

bool LCAppDataComDBT::ReadComponentCreatedLocations(const LCAppDataCom& com, LCASTR& list)
{
    list.DelAll();
    const DWORD record = GetComponentIndex(com);
    if (record == LCDB_NOT_FOUND)
        return false;
    LCDBGuard("LCAppDataComDBT::ReadComponentCreatedLocations()", [&] { ReadList(*this, record, list); });
    return true;
}

bool LCAppDataComDBT::WriteComponentCreatedLocations(const LCASTR& locations, const LCAppDataCom& com)
{
    const DWORD record = GetComponentIndex(com);
    if (record == LCDB_NOT_FOUND)
        return false;
    return LCDBGuard("LCAppDataComDBT::WriteComponentCreatedLocations()", [&] {
        LCASTR list;
        ReadList(*this, record, list);
        for (DWORD i = 0; i < locations.GetCount(); ++i) {
            const char* s = locations.GetStr(i);
            // The search runs on the growing list, so repeats within the input are dropped too:
            // stored A, B plus input B, C, C gives A, B, C. Stored entries keep their order and
            // new ones go to the end.
            if (list.FindStr(s) == LCDB_NOT_FOUND)
                list.InsStr(list.GetCount(), s, 1);
        }
        LCDBRecord(this, record)[kFieldCreated].SetValueAsASZ(list.GetData());
        return true;
    });
}
