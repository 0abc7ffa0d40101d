/*
 * Copies one right between its table row and plain members, cell by cell.
 */
#include "rights/SCRASRightRec.h"

// Nothing is nested in a rights row, so the copy needs no unpacking and keeps no link to the table
// afterwards.
void SCRASRightRec::Read(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASRightRec::Read()", [&] {
        LCDBRecord rec = table[row];
        m_ID = rec[SCRAS_RIGHT_ID].GetValueAsU64();
        m_bEnable = rec[SCRAS_RIGHT_ENABLE].GetValueAsBOOL();
        m_strName = rec[SCRAS_RIGHT_NAME].GetValueAsSZ();
        m_strDesc = rec[SCRAS_RIGHT_DESC].GetValueAsSZ();
    });
}

// Changes only the given row; a group's packed rights cell stays as it is until the rights table
// is packed into it again.
void SCRASRightRec::Write(LCDBTable& table, DWORD row) const
{
    LCDBGuard("SCRASRightRec::Write()", [&] {
        LCDBRecord rec = table[row];
        rec[SCRAS_RIGHT_ID].SetValueAsU64(m_ID);
        rec[SCRAS_RIGHT_ENABLE].SetValueAsBOOL(m_bEnable);
        rec[SCRAS_RIGHT_NAME].SetValueAsSZ(m_strName.c_str());
        rec[SCRAS_RIGHT_DESC].SetValueAsSZ(m_strDesc.c_str());
    });
}
