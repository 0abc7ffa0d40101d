// Array of byte strings kept in one block in its external form: u32 count, then the strings, each
// ending with a zero byte. The block itself is what is stored and sent.
#pragma once

#include "foundation/LCMem.h"
#include "platform/WinTypes.h"

class LCASTR {
public:
    // An empty array; granularity is the grow step of the block (2048 for the station transport).
    explicit LCASTR(DWORD granularity = LCMEM_DEFAULT_GRANULARITY);
    // The strings of a list of zero-terminated strings ended by an empty string; null gives none.
    explicit LCASTR(const char* multi);
    // The strings of a block in the external form (a station packet, a cell value). A block that
    // is shorter than its count of zero-terminated strings throws LCBufferException.
    LCASTR(const void* data, DWORD size, DWORD granularity = LCMEM_DEFAULT_GRANULARITY);
    explicit LCASTR(const LCMem& block, DWORD granularity = LCMEM_DEFAULT_GRANULARITY);
    LCASTR(const LCASTR& src);
    LCASTR& operator=(const LCASTR&) = delete;
    virtual ~LCASTR() = default;

    // Checks a block in the external form: at least 4 bytes and n zero-terminated strings inside it.
    // On success gives the count and the bytes the strings take after the count.
    static bool CheckBlock(const void* data, DWORD size, DWORD* count = nullptr, DWORD* strBytes = nullptr);
    // Replaces the content by the strings of a block in the external form; false (array unchanged)
    // when the block does not pass CheckBlock or memory runs out.
    bool SetFromBlock(const void* data, DWORD size);

    // Replaces m strings from the index by k strings given back to back (null: k empty strings).
    // m = 0 inserts (index = count appends). Bad index: LCBoundException; m beyond the end:
    // LCBufferException; false when the block cannot change (count unchanged).
    bool InsStr(DWORD index, DWORD m, const char* strings, DWORD k);
    bool InsStr(DWORD index, const char* strings, DWORD k) { return InsStr(index, 0, strings, k); }
    bool DelAll();

    // The string at the index; an index not below the count throws LCBoundException. It walks from
    // the first string: a walk over all strings takes a Cursor.
    const char* GetStr(DWORD index) const;
    DWORD FindStr(const char* text) const;
    // Letters compared without regard to case (Latin and Cyrillic letters of CP1251).
    DWORD FindStrNoCase(const char* text) const;

    // Reads the strings in order from the first; each step costs the length of one string. Any
    // change of the array invalidates it.
    class Cursor {
    public:
        explicit Cursor(const LCASTR& strings);
        bool AtEnd() const { return m_dwIndex >= m_dwCount; }
        DWORD GetIndex() const { return m_dwIndex; }
        // Strings from the current one to the end.
        DWORD GetLeft() const { return m_dwCount - m_dwIndex; }
        // The current string; LCBoundException at the end.
        const char* Get() const;
        // On to the next string (nothing at the end).
        void Next();

    private:
        const LCASTR& m_Strings;
        DWORD m_dwCount;
        DWORD m_dwIndex = 0;
        DWORD m_dwPos = 4;  // offset of the current string
        DWORD m_dwNext = 4; // offset behind its zero byte
    };

    DWORD GetCount() const;
    const BYTE* GetData() const { return m_Mem.GetBuffer(); }
    DWORD GetSize() const { return m_Mem.GetSize(); }
    const LCMemBlock& GetMem() const { return m_Mem; }

private:
    // Offset of string index and the bytes of the m strings from there, with the checks of InsStr.
    // An append (index = count, m = 0) is the end of the block, found without a walk.
    DWORD RunOffset(DWORD index, DWORD m, DWORD* bytes) const;
    // Offset just behind the zero byte of the string at pos.
    DWORD SkipStr(DWORD pos) const;
    void SetCount(DWORD n);
    void InitEmpty();

    LCMemBlock m_Mem;
};
