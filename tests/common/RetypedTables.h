// Damaged forms of a table the program wrote: one cell of the table, of its header or of the header's
// root gets another type of the same size class, so that every element stays sound and passes the
// element checks; the damage shows only when a typed read (or the text of its error) meets the cell.
// Each retype comes alone and with a root cell retyped too: the name of the header's Name field (whose
// error text once described itself without end) or the type of that field (which every new header
// record reads).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "platform/Format.h"

namespace retyped {

struct Form {
    std::string what;   // for the test's trace
    int level;          // 0 the table, 1 its header, 2 the root
    DWORD cell;
    int rootCell;       // the root's cell retyped as well (0 to BIN, 1 to U32), or -1
    std::string bytes;  // the packed form
};

inline std::string Packed(LCDBTable& t)
{
    LCMemBlock mem(FALSE, TRUE);
    LCPackerMem packer(&mem);
    t.PackSave(packer);
    packer.Complete();
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), mem.GetSize());
}

// Types of the same element size as the cell's own: variable-size values for a variable-size cell,
// 4-byte values for a 4-byte one.
inline std::vector<DWORD> Alternatives(DWORD type)
{
    std::vector<DWORD> out;
    const std::vector<DWORD> vs = {LCDB_BIN, LCDB_SZ, LCDB_PDBL}, four = {LCDB_TYPE, LCDB_I32, LCDB_U32};
    const std::vector<DWORD>* same = (type & LCDBCELL_VARSIZE) ? &vs : LCDBFixedSize(type) == 4 ? &four : nullptr;
    if (same)
        for (DWORD t : *same)
            if (t != (type & LCDBCELL_TYPEMASK))
                out.push_back(t);
    return out;
}

inline DWORD GetWord(LCDBTable& t, DWORD cell)
{
    DWORD w;
    std::memcpy(&w, t.m_Cells.GetElemAddress(cell), 4);
    return w;
}

inline void SetWord(LCDBTable& t, DWORD cell, DWORD w) { std::memcpy(t.m_Cells.GetElemAddress(cell), &w, 4); }

// Every retyped form of the table (whose header and root are the engine's own).
inline std::vector<Form> Forms(LCDBTable& t)
{
    LCDBTable* levels[3] = {&t, t.m_pHeader, t.m_pHeader->m_pHeader};
    LCDBTable& root = *levels[2];
    std::vector<Form> out;
    for (int level = 0; level < 3; ++level) {
        LCDBTable& table = *levels[level];
        for (DWORD c = 0; c < table.GetCellCount(); ++c) {
            const DWORD word = GetWord(table, c);
            for (DWORD alt : Alternatives(word & LCDBCELL_TYPEMASK)) {
                for (int both : {-1, 0, 1}) {
                    if (level == 2 && static_cast<int>(c) == both)
                        continue;
                    const DWORD bothWord = both < 0 ? 0 : GetWord(root, static_cast<DWORD>(both));
                    SetWord(table, c, (word & ~LCDBCELL_TYPEMASK) | alt);
                    if (both >= 0)
                        SetWord(root, static_cast<DWORD>(both),
                                (bothWord & ~LCDBCELL_TYPEMASK) | (both ? LCDB_U32 : LCDB_BIN));
                    out.push_back({StrFormat("level %d cell %u type %02X, root cell %d", level, c, alt, both), level, c,
                                   both, Packed(t)});
                    if (both >= 0)
                        SetWord(root, static_cast<DWORD>(both), bothWord);
                    SetWord(table, c, word);
                }
            }
        }
    }
    return out;
}

}  // namespace retyped
