// The base of the rights database's tables: columns declared from a table of their own, the text of
// Flags and ID cells in bound lists, and the check that a table read from a file has those columns.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "rights/SCDBTableID.h"

struct SCRASColumn {
    const char* key;
    const char* caption;
    DWORD type;
};

class SCRASDBT : public SCDBTableID {
public:
    using SCDBTableID::SCDBTableID;

    // Flags as "0x%08X", ID cells as SCDBTableID::FormatID; a password cell is never shown (empty
    // text); false for any other cell.
    bool ViewCellAsText(DWORD record, DWORD field, std::string& text) override;

    // The columns of the class, in order (none for this base).
    virtual std::span<const SCRASColumn> Columns() const;
    // Throws the engine's exception (code 31) unless the table has every column of its class at its
    // place with its type: a table read from a file must, before any record reads it.
    void CheckColumns() const;

protected:
    // true for "SCRASDBT", "SCDBTableID" and "LCDBTable".
    static bool IsBaseClassName(const char* className);
    // Prepares the empty table and adds the class's columns; a failure gets the operation's name.
    void DeclareColumns(const char* operation);
};

// What every table class of the rights database has alike: its class name, its columns and its copy.
// Derived gives kClassName and kColumns.
template <class Derived>
class SCRASDBTOf : public SCRASDBT {
public:
    const char* GetClassName() const override { return Derived::kClassName; }
    bool IsDerivedFrom(const char* className) const override
    {
        return (className && std::string_view(className) == Derived::kClassName) || IsBaseClassName(className);
    }
    std::span<const SCRASColumn> Columns() const override { return Derived::kColumns; }
    // A failure gets "<class>::InternalInit()" on its chain.
    void InternalInit() { DeclareColumns((std::string(Derived::kClassName) + "::InternalInit()").c_str()); }

protected:
    LCDBTable* CloneTable() const override { return new Derived(static_cast<const Derived&>(*this)); }
};
