// A list of named settings kept in a table: a string column of names and a value column whose cells
// may each have their own type. A missing or mistyped setting reads as the default a subclass gives.
#pragma once

#include "foundation/LCDBTable.h"

class LCDBTNamedValues {
public:
    LCDBTNamedValues();
    virtual ~LCDBTNamedValues();
    LCDBTNamedValues(const LCDBTNamedValues&) = delete;
    LCDBTNamedValues& operator=(const LCDBTNamedValues&) = delete;

    // Exactly the packed form of the embedded table.
    virtual void PackSave(LCPacker& packer);
    // A damaged block leaves the list as it was; a sound table that is not a list of named values
    // leaves an empty list and raises the packer's error.
    virtual void PackLoad(LCPacker& packer);
    virtual void OnMakeNameIndex(DWORD index, const char* name);
    virtual void OnDelValue(DWORD index, const char* name);

    virtual DWORD GetDefaultValueAsTYPE(const char* name);
    virtual bool GetDefaultValueAsBOOL(const char* name);
    virtual signed char GetDefaultValueAsI8(const char* name);
    virtual BYTE GetDefaultValueAsU8(const char* name);
    virtual LONG GetDefaultValueAsI32(const char* name);
    virtual DWORD GetDefaultValueAsU32(const char* name);
    virtual LONGLONG GetDefaultValueAsI64(const char* name);
    virtual ULONGLONG GetDefaultValueAsU64(const char* name);
    virtual double GetDefaultValueAsDBL(const char* name);
    virtual const void* GetDefaultValueAsPTYPE(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPBOOL(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPI8(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPU8(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPI32(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPU32(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPI64(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPU64(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsPDBL(const char* name, DWORD& count);
    virtual const void* GetDefaultValueAsBIN(const char* name, DWORD& count);
    virtual const char* GetDefaultValueAsSZ(const char* name);
    virtual const void* GetDefaultValueAsASZ(const char* name);

    // Index of the first record holding the name, LCDB_NOT_FOUND when none.
    DWORD GetNameIndex(const char* name);
    // The name's index, adding a record when it is missing.
    DWORD MakeNameIndex(const char* name);
    // The value cell of a record.
    LCDBCell operator[](DWORD index);
    void DelValue(DWORD index);
    DWORD GetValueAsU32(const char* name);
    void SetValueAsU32(const char* name, DWORD value);

    DWORD GetCount() const { return m_Table.m_nRecords; }
    LCDBTable& GetTable() { return m_Table; }

    DWORD m_dwNameField = 0;
    DWORD m_dwValueField = 1;

protected:
    LCDBTable m_Table;

private:
    void DeclareFields();
};
