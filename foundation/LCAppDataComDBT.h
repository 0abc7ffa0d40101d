// The component table of a data location: one record per component, keyed by its ID, with the
// folders and registry keys that were created for it.
#pragma once

#include "foundation/LCASTR.h"
#include "foundation/LCAppDataCom.h"
#include "foundation/LCDBTable.h"

class LCAppDataComDBT : public LCDBTable {
public:
    LCAppDataComDBT();

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the nine fields.
    void InternalInit();

    // The record of the component's ID; LCDB_NOT_FOUND when the ID is empty or not listed.
    DWORD GetComponentIndex(const LCAppDataCom& com);
    // False when the component has no record; a cell of another type or without value reads as an
    // empty list.
    bool ReadComponentCreatedLocations(const LCAppDataCom& com, LCASTR& list);
    // Adds every location that is not yet listed; false when the component has no record.
    bool WriteComponentCreatedLocations(const LCASTR& locations, const LCAppDataCom& com);

protected:
    LCDBTable* CloneTable() const override;
};
