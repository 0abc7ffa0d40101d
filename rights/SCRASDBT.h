// The base of the rights database's tables: columns declared from a table of their own, the text of
// Flags and ID cells in bound lists, and the check that a table read from a file has those columns.
#pragma once

#include <span>
#include <string>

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
