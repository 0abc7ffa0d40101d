/*
 * Moves the properties record between its table row and plain members, unpacking the profiles on
 * the way in and packing them on the way out. Since Write packs m_Profiles as it stands, a changed
 * profile must be written into that table first; SCRAS::RunStore keeps to this order.
 */
#include "rights/SCRASPropertiesRec.h"

SCRASPropertiesRec::SCRASPropertiesRec()
    : m_strName("Конфигурация1"), m_strDesc("Конфигурация системы прав доступа")
{
}

// Replaces the members with the row's values, so edits not yet written are dropped.
// SCRAS::RunStore relies on this to undo a failed store.
void SCRASPropertiesRec::Read(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASPropertiesRec::Read()", [&] {
        LCDBRecord rec = table[row];
        m_ID = rec[SCRAS_PROP_ID].GetValueAsU64();
        m_bEnable = rec[SCRAS_PROP_ENABLE].GetValueAsBOOL();
        m_strName = rec[SCRAS_PROP_NAME].GetValueAsSZ();
        m_strDesc = rec[SCRAS_PROP_DESC].GetValueAsSZ();
        m_CurrentProfileID = rec[SCRAS_PROP_CURRENTPROFILEID].GetValueAsU64();
        rec[SCRAS_PROP_PROFILES].PackLoadTableFromBIN(m_Profiles);
        // The columns are checked right after unpacking, before profile rows are addressed by
        // column number.
        m_Profiles.CheckColumns();
        m_dwFlags = rec[SCRAS_PROP_FLAGS].GetValueAsU32();
        m_dwOptions = rec[SCRAS_PROP_OPTIONS].GetValueAsU32();
        rec[SCRAS_PROP_SETTINGS].PackLoadNamedValuesFromBIN(m_Settings);
    });
}

void SCRASPropertiesRec::Write(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASPropertiesRec::Write()", [&] {
        LCDBRecord rec = table[row];
        rec[SCRAS_PROP_ID].SetValueAsU64(m_ID);
        rec[SCRAS_PROP_ENABLE].SetValueAsBOOL(m_bEnable);
        rec[SCRAS_PROP_NAME].SetValueAsSZ(m_strName.c_str());
        rec[SCRAS_PROP_DESC].SetValueAsSZ(m_strDesc.c_str());
        rec[SCRAS_PROP_CURRENTPROFILEID].SetValueAsU64(m_CurrentProfileID);
        // Nesting goes two levels deep here: each profile row already carries its own groups and
        // users in packed form.
        rec[SCRAS_PROP_PROFILES].PackSaveTableToBIN(m_Profiles);
        rec[SCRAS_PROP_FLAGS].SetValueAsU32(m_dwFlags);
        rec[SCRAS_PROP_OPTIONS].SetValueAsU32(m_dwOptions);
        rec[SCRAS_PROP_SETTINGS].PackSaveNamedValuesToBIN(m_Settings);
    });
}
