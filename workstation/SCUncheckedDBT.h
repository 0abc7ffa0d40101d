// The disarmed-segment list ("Unchecked.tbl"): the names of the local input segments that were
// disarmed when the workstation closed, one column "USeg", in packed table form without
// compression.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCDBTable.h"

class SCUncheckedDBT : public LCDBTable {
public:
    SCUncheckedDBT();

    // Declares the single column.
    void InternalInit();

    // The names of the file. False with the error text and system code for a file that cannot be
    // read (2: it does not exist; another code: the system could not read it) or, with code 0, for a
    // damaged one or one that has no "USeg" column of strings.
    static bool Load(const std::string& path, std::vector<std::string>& names, std::string& error,
                     DWORD& sysCode);
    // Replaces the file atomically; an empty list deletes it. A file error throws LCPackerException*.
    static void Save(const std::string& path, const std::vector<std::string>& names);

    static constexpr const char* kField = "USeg";
};
