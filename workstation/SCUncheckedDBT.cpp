/*
 * Stores a list of names as a one-column table file and reads it back. Save fills a table of this
 * class, whose column the constructor declares, while Load takes the columns from the file and
 * finds the right one by name.
 */
#include "workstation/SCUncheckedDBT.h"

#include "foundation/LCDBCell.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCFileName.h"
#include "foundation/LCPackerFile.h"
#include "platform/Format.h"
#include "platform/PlatformFile.h"

SCUncheckedDBT::SCUncheckedDBT()
{
    InternalInit();
}

void SCUncheckedDBT::InternalInit()
{
    LCDBTable::InternalInit();
    AddField(kField, LCDB_SZ, "Участок снятый с охраны");
}

bool SCUncheckedDBT::Load(const std::string& path, std::vector<std::string>& names, std::string& error,
                          DWORD& sysCode)
{
    names.clear();
    error.clear();
    sysCode = 0;
    try {
        // The columns come from the file.
        LCDBTable table;
        table.InternalInit();
        table.PackLoadFile(path);
        const DWORD field = table.FindField(kField);
        // An index at or past the field count means the column was not found; this is tested
        // first, so the type is asked only for a real column.
        if (field >= table.m_nFields || table.GetFieldType(field) != LCDB_SZ) {
            error = StrFormat("Файл \"%s\" не содержит списка участков, снятых с охраны.", LCFileName::ForDisplay(path).c_str());
            return false;
        }
        // Rows with a null value are skipped, so the list can be shorter than the record count.
        for (DWORD r = 0; r < table.m_nRecords; ++r)
            if (const char* name = table[r][field].GetValueAsSZ())
                names.emplace_back(name);
        return true;
    } catch (LCPackerException* e) {
        // Code and text are taken before Delete frees the exception.
        sysCode = e->m_dwSysCode;
        error = e->GetErrorText();
        e->Delete();
    } catch (CException* e) {
        error = e->GetErrorText();
        e->Delete();
    }
    // Both handlers end here, so a failed read leaves no partial list.
    names.clear();
    return false;
}

void SCUncheckedDBT::Save(const std::string& path, const std::vector<std::string>& names)
{
    if (names.empty()) {
        PlatformRemoveFile(path);
        return;
    }
    SCUncheckedDBT table;
    for (const std::string& name : names)
        table[table.AddRecord()][0u].SetValueAsSZ(name.c_str());
    table.PackSaveFile(path);
}
