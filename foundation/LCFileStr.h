// A whole text file viewed as an indexed array of strings, in one of two on-disk forms:
//   mode 1: CR LF lines (in memory each line is followed by NUL NUL, on disk by CR LF);
//   mode 0: NUL-separated strings (each followed by one NUL, the same on disk).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/LCFileBuf.h"
#include "platform/WinTypes.h"

class LCFileStr {
public:
    static constexpr BYTE MODE_NUL = 0;
    static constexpr BYTE MODE_CRLF = 1;

    explicit LCFileStr(BYTE mode = MODE_CRLF, DWORD growStep = 0);

    // Loads the file and parses it (file exceptions as LCFileBuf::Load).
    void Load(const std::string& path);
    // Rebuilds the offsets from freshly loaded content.
    void Parse();
    // Saves in the on-disk form of the mode (atomically); false when no path is known.
    bool Save(const std::string& path = std::string());
    // Loads the file; when it is missing (last error 2), saves `defaultText` there, loads again and
    // returns true. Other failures, or a second one, throw CFileException*.
    bool LoadOrCreate(const std::string& path, const std::string& defaultText);

    // Inserts before string `index` (at or past the count appends); the index of the new string, or
    // -1 for a null text.
    int InsStr(const char* text, DWORD index);
    int InsStr(const std::string& text, DWORD index) { return InsStr(text.c_str(), index); }
    int AddStr(const std::string& text) { return InsStr(text.c_str(), GetCount()); }
    // Appends the string-table text of `id`.
    int AddResourceStr(UINT id);
    // Deletes up to `count` strings from `index`; an index at or past the count throws
    // LCBoundException*. Returns the number deleted.
    DWORD DelStr(DWORD index, DWORD count = 1);
    // Deletes every empty string; returns how many.
    DWORD DelEmptyStrs();
    // The line (from 1) of each non-empty string: where the names of a list stood before
    // DelEmptyStrs.
    std::vector<DWORD> NonEmptyLines() const;
    // Of those lines, the line of name `index`; index + 1 beyond them.
    static DWORD LineOf(const std::vector<DWORD>& lines, DWORD index)
    {
        return index < lines.size() ? lines[index] : index + 1;
    }
    // Deletes every string.
    void DelAll();
    // Replaces the bytes of string `index` (out of range throws LCBoundException*).
    int SetStr(DWORD index, const std::string& text);

    // Of a CR LF text as loaded: the first line that was not read whole (one holding a NUL byte or
    // a byte that is no text, or the last line when no CR LF ends it, then `cut` is set); kWhole
    // when every line was.
    static constexpr DWORD kWhole = 0xFFFFFFFF;
    DWORD FindDamage(bool* cut = nullptr) const;
    // A line that can be a name or a text: no control characters but tab and no byte that has no
    // character in CP1251.
    static bool IsText(std::string_view line);
    // Of a CR LF list of file names as loaded: its empty lines dropped, true when every other line
    // was read whole and is a plain file name; only the last may lack its line end (then `cut` is set).
    bool CheckNameList(bool& cut);

    DWORD GetCount() const { return static_cast<DWORD>(m_offsets.size()); }
    // The text of string `index` (out of range throws LCBoundException*).
    const char* GetStr(DWORD index) const;
    const char* operator[](DWORD index) const { return GetStr(index); }
    DWORD GetOffset(DWORD index) const;
    BYTE GetMode() const { return m_mode; }
    LCFileBuf& GetBuf() { return m_buf; }
    const LCFileBuf& GetBuf() const { return m_buf; }
    const std::string& GetPath() const { return m_buf.GetPath(); }

private:
    DWORD TermSize() const { return m_mode == MODE_CRLF ? 2u : 1u; }
    void ShiftFrom(DWORD index, long long delta);

    BYTE m_mode;
    LCFileBuf m_buf;
    std::vector<DWORD> m_offsets;
};

// The port list's text: an LCFileStr of its own class.
class LCFileStrCtrl : public LCFileStr {
public:
    using LCFileStr::LCFileStr;
};
