// The program's string table: texts by numeric id (data-file paths, messages). The resources fill it
// at start-up; the file layer reads it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

struct LCStringTableEntry {
    UINT id;
    const char* text;  // CP1251
};

// Adds or replaces the text of an id.
void LCStringTableSet(UINT id, const std::string& text);
// Adds or replaces a block of entries.
void LCStringTableSet(const LCStringTableEntry* entries, size_t count);
// Removes an id (no effect when absent).
void LCStringTableRemove(UINT id);
// The text of an id; false (and an empty text) when the table has no such entry.
bool LCStringTableGet(UINT id, std::string& text);
// The text of an id, empty when absent.
std::string LCLoadString(UINT id);
