// The modem link table as the configuration tool writes it, for the tests.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"

namespace modemtest {

struct LinkRec {
    bool outcoming;
    std::string entry;
};

// Saves a table uncompressed, as the settings tables are stored.
inline void SaveTable(const std::string& path, LCDBTable& table)
{
    LCFileIOWin file(path, LCFILEIO_READ | LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
    LCPackerFile packer(&file);
    table.PackSave(packer);
    packer.Complete();
}

// Writes the link table with the two descriptions as they are to be stored (null: none).
inline void WriteModemTable(const std::string& path, const std::vector<LinkRec>& links,
                            const char* nameDesc = nullptr, const char* passwordDesc = nullptr)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("IS_OUTCOMING", LCDB_BOOL, nameDesc);
    t.AddField("ENTRY_NAME", LCDB_SZ, passwordDesc);
    for (const LinkRec& l : links) {
        const DWORD r = t.AddRecord();
        t[r][0u].SetValueAsBOOL(l.outcoming);
        t[r][1u].SetValueAsSZ(l.entry.c_str());
    }
    SaveTable(path, t);
}

}  // namespace modemtest
