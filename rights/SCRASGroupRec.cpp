/*
 * Moves one user group between a table row and plain members. Read and Write must stay in step
 * field by field. The rights are a table of their own packed into a single cell, so a change made
 * by SetRight reaches the row only through Write.
 */
#include "rights/SCRASGroupRec.h"

SCRASGroupRec::SCRASGroupRec(ULONGLONG id) : m_ID(id), m_Rights(false) {}

SCRASGroupRec::SCRASGroupRec(const char* name, bool enable, const char* sName, const char* desc, DWORD flags,
                             bool rightsEnabled)
    : m_bEnable(enable), m_strName(name), m_strSName(sName), m_strDesc(desc), m_Rights(rightsEnabled),
      m_dwFlags(flags)
{
}

void SCRASGroupRec::Read(LCDBTable& table, DWORD row)
{
    // Fields are filled one by one, so a failure part way leaves the earlier ones already
    // replaced.
    LCDBGuard("SCRASGroupRec::Read()", [&] {
        LCDBRecord rec = table[row];
        m_ID = rec[SCRAS_GRP_ID].GetValueAsU64();
        m_bEnable = rec[SCRAS_GRP_ENABLE].GetValueAsBOOL();
        m_strName = rec[SCRAS_GRP_NAME].GetValueAsSZ();
        m_strSName = rec[SCRAS_GRP_SNAME].GetValueAsSZ();
        m_strDesc = rec[SCRAS_GRP_DESC].GetValueAsSZ();
        rec[SCRAS_GRP_RIGHTS].PackLoadTableFromBIN(m_Rights);
        // The nested table comes from stored data, and SetRight addresses its cells by column
        // position.
        m_Rights.CheckColumns();
        m_dwFlags = rec[SCRAS_GRP_FLAGS].GetValueAsU32();
        m_strPassw = rec[SCRAS_GRP_PASSW].GetValueAsSZ();
    });
}

void SCRASGroupRec::Write(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASGroupRec::Write()", [&] {
        LCDBRecord rec = table[row];
        rec[SCRAS_GRP_ID].SetValueAsU64(m_ID);
        rec[SCRAS_GRP_ENABLE].SetValueAsBOOL(m_bEnable);
        rec[SCRAS_GRP_NAME].SetValueAsSZ(m_strName.c_str());
        rec[SCRAS_GRP_SNAME].SetValueAsSZ(m_strSName.c_str());
        rec[SCRAS_GRP_DESC].SetValueAsSZ(m_strDesc.c_str());
        rec[SCRAS_GRP_RIGHTS].PackSaveTableToBIN(m_Rights);
        rec[SCRAS_GRP_FLAGS].SetValueAsU32(m_dwFlags);
        rec[SCRAS_GRP_PASSW].SetValueAsSZ(m_strPassw.c_str());
    });
}

void SCRASGroupRec::Clear(ULONGLONG id)
{
    m_ID = id;
    m_bEnable = false;
    m_strName.clear();
    m_strSName.clear();
    m_strDesc.clear();
    // DelAll drops the columns too, so they are declared again before the default rows are added.
    m_Rights.DelAll();
    m_Rights.InternalInit();
    m_Rights.AddDefaultRows(false);
    m_dwFlags = 0;
    m_strPassw.clear();
}

bool SCRASGroupRec::SetRight(ULONGLONG rightID, bool enable)
{
    // Adds no row: a right that the table does not list cannot be set.
    const DWORD row = m_Rights.GetField(SCRAS_RIGHT_ID).FindValueAsU64(rightID);
    if (row == LCDB_NOT_FOUND)
        return false;
    m_Rights[row][SCRAS_RIGHT_ENABLE].SetValueAsBOOL(enable);
    return true;
}
