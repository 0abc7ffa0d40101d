// The self-describing table of typed cells (fields x records) with its header table (one record per
// field: Name, Type, Desc) and the fixed root table that describes every header; field and record
// views and the lookups by name.
#pragma once

#include <string>
#include <type_traits>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBCellStore.h"
#include "foundation/LCDBTableException.h"
#include "platform/WinTypes.h"

class LCPacker;
class LCDBTableCtrl;
class LCDBTable;

// One field of a table.
class LCDBField {
public:
    // table null: code 10; index not below the field count: code 11.
    LCDBField(LCDBTable* table, DWORD index);
    // Any integer index (so that 0 is an index, not a name).
    template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    LCDBField(LCDBTable* table, I index) : LCDBField(table, static_cast<DWORD>(index))
    {
    }
    // A missing name: code 12.
    LCDBField(LCDBTable* table, const char* name);

    LCDBTable* GetTable() const { return m_pTable; }
    DWORD GetIndex() const { return m_dwIndex; }
    const char* GetName() const;
    DWORD GetType() const;
    const char* GetDesc() const;
    // The cell of this field in a record.
    LCDBCell operator[](DWORD record) const;

    // First record, in record order, whose cell holds the value; LCDB_NOT_FOUND when none. Cells of
    // another type or without value are skipped.
    DWORD FindValueAsTYPE(DWORD type) const;
    DWORD FindValueAsU32(DWORD value) const;
    DWORD FindValueAsU64(ULONGLONG value) const;
    // Exact bytes; a null string finds the first cell without value.
    DWORD FindValueAsSZ(const char* sz) const;

private:
    LCDBTable* m_pTable;
    DWORD m_dwIndex;
};

// One record of a table.
class LCDBRecord {
public:
    // table null: code 6; index not below the record count: code 7.
    LCDBRecord(LCDBTable* table, DWORD index);

    LCDBTable* GetTable() const { return m_pTable; }
    DWORD GetIndex() const { return m_dwIndex; }
    LCDBCell operator[](DWORD field) const;
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, DWORD>, int> = 0>
    LCDBCell operator[](I field) const
    {
        return (*this)[static_cast<DWORD>(field)];
    }
    LCDBCell operator[](const char* fieldName) const;

private:
    LCDBTable* m_pTable;
    DWORD m_dwIndex;
};

class LCDBTable {
public:
    explicit LCDBTable(DWORD growStep = 16, BOOL bShow = FALSE, BOOL bThrow = FALSE);
    // Deep copy of the cells, the header and its root.
    LCDBTable(const LCDBTable& src);
    LCDBTable& operator=(const LCDBTable&) = delete;
    virtual ~LCDBTable();

    virtual const char* GetClassName() const;
    virtual bool IsDerivedFrom(const char* className) const;
    // Hooks of the table-bound list control.
    virtual void OnCtrlRefresh(LCDBTableCtrl* ctrl);
    virtual bool GetCtrlItemText(DWORD record, DWORD field, std::string& text);
    virtual bool ViewCellAsText(DWORD record, DWORD field, std::string& text);
    virtual void OnSetCtrl(LCDBTableCtrl* ctrl);
    virtual void OnUnSetCtrl(LCDBTableCtrl* ctrl);
    // Inserts are reported after the change, deletions before it.
    virtual void OnInsField(DWORD index, DWORD count);
    virtual void OnInsRecord(DWORD index, DWORD count);
    virtual void OnDelRecord(DWORD index, DWORD count);
    virtual void OnDelField(DWORD index, DWORD count);
    // The packed table form: one block holding the header's block, the cells and the counts.
    virtual void PackSave(LCPacker& packer);
    // Replaces the whole content with the block read; a damaged block leaves the table as it was.
    virtual void PackLoad(LCPacker& packer);
    // The packed form as a file of its own (uncompressed settings tables): the whole file is read,
    // or written beside the old one and put in its place once complete. Failures throw as the packer does.
    void PackLoadFile(const std::string& path);
    void PackSaveFile(const std::string& path);

    // Creates the header; subclasses call it first in their own InternalInit.
    void InternalInit();

    // One empty record at the end or at index (index may equal the record count); returns its index.
    DWORD AddRecord();
    DWORD InsRecord(DWORD index);
    void DelRecord(DWORD index, DWORD count = 1);
    // Returns the number of records deleted.
    DWORD DelAllRecords();
    // Appends a field; a failure leaves the table as it was.
    void AddField(const char* name, DWORD type, const char* desc);
    // All records, then all fields.
    void DelAll();

    LCDBTable* GetHeader() const;
    bool IsOwnHeader() const { return m_pHeader == this; }
    template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    LCDBRecord operator[](I record)
    {
        return LCDBRecord(this, static_cast<DWORD>(record));
    }
    LCDBField operator[](const char* fieldName) { return LCDBField(this, fieldName); }
    LCDBField GetField(DWORD index) { return LCDBField(this, index); }
    // LCDB_NOT_FOUND when missing.
    DWORD FindField(const char* name) const;
    // A missing name: code 12.
    DWORD GetFieldIndex(const char* name) const;
    const char* GetFieldName(DWORD field) const;
    DWORD GetFieldType(DWORD field) const;
    const char* GetFieldDesc(DWORD field) const;

    DWORD GetCellCount() const { return m_Cells.GetCount(); }
    DWORD GetCellTotalSize(DWORD cell) const;
    BYTE* GetCellTotalData(DWORD cell) const;
    // Puts a new element in place of a cell's element (code 1 on failure).
    void ReplaceCell(DWORD cell, const BYTE* data, DWORD size);

    DWORD GetErrMode() const { return m_dwErrMode; }
    DWORD GetGrowStep() const { return m_dwGrowStep; }
    // For error texts: the field's name, or null when the field has none or its name cannot be read
    // (`unreadable` then tells which). Reads the header's bytes directly: never throws.
    const char* PeekFieldName(DWORD field, bool* unreadable = nullptr) const noexcept;

    LCDBTable* m_pHeader = nullptr;
    LCDBCellStore m_Cells;
    DWORD m_nFields = 0;
    DWORD m_nRecords = 0;

protected:
    // The root is its own header.
    void MakeOwnHeader() { m_pHeader = this; }
    // A deep copy of the same class (copies of the header chain).
    virtual LCDBTable* CloneTable() const;

private:
    struct Parts;
    void InternalInsField(DWORD index, const char* name, DWORD type, const char* desc);
    // Reads this table's block (with its header's, recursively) into parts; nothing here changes.
    void LoadParts(LCPacker& packer, Parts& parts) const;
    // The header's and the root's cells are of the types the engine gives them (a damaged header
    // would fail every later read of a field's name or type); the packer's error otherwise.
    void CheckHeaderParts(LCPacker& packer, const Parts& parts) const;
    // Takes the parts over; cannot fail.
    void CommitParts(Parts& parts) noexcept;
    unsigned long long ContentSize() const;

    DWORD m_dwErrMode = 0;
    DWORD m_dwGrowStep = 16;
};

// The header of a table: fields Name (SZ), Type (TYPE), Desc (SZ), one record per field of its owner.
class LCDBTableHeader : public LCDBTable {
public:
    explicit LCDBTableHeader(DWORD errMode);
    LCDBTableHeader(const LCDBTableHeader& src) = default;
    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

protected:
    LCDBTable* CloneTable() const override;
};

// The root: its own header, 3 fields x 3 records describing the header's fields.
class LCDBTableHeaderRoot : public LCDBTable {
public:
    explicit LCDBTableHeaderRoot(DWORD errMode);
    LCDBTableHeaderRoot(const LCDBTableHeaderRoot& src);
    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

protected:
    LCDBTable* CloneTable() const override;
};

// First record whose field 0 holds the string; LCDB_NOT_FOUND when none.
DWORD FindRecordByKeySZ(const char* sz, LCDBTable* table);
