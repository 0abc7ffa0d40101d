/*
 * Keeps a text as one block of bytes in m_buf, with the start of each string in m_offsets, and
 * edits both together. Load fills the buffer and Parse splits it, so that GetStr can hand out
 * pointers into the block itself. InsStr, DelStr and SetStr move the bytes first and then correct
 * the offsets behind the change; Save turns NUL pairs back into line ends. FindDamage and
 * NonEmptyLines describe the text as loaded, so they have to run before empty strings are dropped.
 */
#include "foundation/LCFileStr.h"

#include <cstring>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "foundation/LCStringTable.h"
#include "platform/Object.h"

// Any mode other than MODE_NUL becomes MODE_CRLF. growStep only reserves room for offsets and is
// no limit.
LCFileStr::LCFileStr(BYTE mode, DWORD growStep) : m_mode(mode == MODE_NUL ? MODE_NUL : MODE_CRLF)
{
    m_offsets.reserve(growStep == 0 ? 10 : growStep);
}

void LCFileStr::Load(const std::string& path)
{
    // Cleared first, so that a load that throws leaves no offsets into content that may be gone.
    m_offsets.clear();
    m_buf.Load(path);
    Parse();
}

void LCFileStr::Parse()
{
    m_offsets.clear();
    if (!m_buf.HasContent())
        return;
    char* const base = m_buf.GetContent();
    const DWORD length = m_buf.GetLength();
    if (m_mode == MODE_NUL) {
        if (length == 0)
            return;
        DWORD offset = 0;
        for (;;) {
            m_offsets.push_back(offset);
            // Counts on a NUL behind the content when the last string has none of its own. For
            // "a", NUL, "bc", NUL the length is 5: the offsets are 0 and 2, and next reaches 5 and
            // ends the loop.
            const size_t next = offset + std::strlen(base + offset) + 1;
            if (next >= length)
                break;
            offset = static_cast<DWORD>(next);
        }
        return;
    }
    // A line ended by LF alone ends as one ended by CR LF.
    m_buf.CompleteLineEnds();
    m_buf.SetCursor(0);
    // Fetched after CompleteLineEnds, which can lengthen the content.
    char* const lines = m_buf.GetContent();
    const DWORD size = m_buf.GetLength();
    while (char* line = m_buf.NextLine()) {
        m_offsets.push_back(static_cast<DWORD>(line - lines));
        const DWORD cursor = m_buf.GetCursor();
        // A last line without a line end has no LF before the cursor, so no byte of its text is
        // overwritten.
        if (cursor >= 1 && cursor <= size && lines[cursor - 1] == '\n')
            lines[cursor - 1] = '\0';
    }
}

DWORD LCFileStr::FindDamage(bool* cut) const
{
    if (cut)
        *cut = false;
    if (m_mode != MODE_CRLF || !m_buf.HasContent())
        return kWhole;
    const char* const base = m_buf.GetContent();
    const DWORD length = m_buf.GetLength();
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        // A line ends at the CR LF (NUL NUL in memory) before the next one, the last at the end.
        const DWORD end = i + 1 < m_offsets.size() ? m_offsets[i + 1] - 2 : length;
        const std::string_view line(base + m_offsets[i], end > m_offsets[i] ? end - m_offsets[i] : 0);
        if (!IsText(line))
            return static_cast<DWORD>(i);
    }
    if (!m_offsets.empty() && m_offsets.back() < length) {
        if (cut)
            *cut = true;
        return static_cast<DWORD>(m_offsets.size() - 1);
    }
    return kWhole;
}

bool LCFileStr::CheckNameList(bool& cut)
{
    // Has to come before DelEmptyStrs: dropping the empty last line would leave the last offset
    // below the length and make a whole text look cut. The right side reads cut after FindDamage
    // has set it.
    bool names = FindDamage(&cut) == kWhole || cut;
    DelEmptyStrs();
    for (DWORD i = 0; i < GetCount() && names; ++i)
        names = LCFileName::IsPlainName(GetStr(i));
    return names;
}

bool LCFileStr::IsText(std::string_view line)
{
    for (const char ch : line) {
        // With a signed char, bytes from 0x80 up would be negative and fail the test for control
        // characters.
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F || c == 0x98)
            return false;
    }
    return true;
}

bool LCFileStr::Save(const std::string& path)
{
    const std::string target = path.empty() ? m_buf.GetPath() : path;
    if (target.empty())
        return false;
    // The buffer takes the new path before the write, so a save that throws has already changed
    // it.
    m_buf.SetPath(target);
    const char* content = m_buf.GetContent();
    const DWORD length = m_buf.GetLength();
    if (m_mode == MODE_NUL || length == 0) {
        LCFileBuf::SaveBytes(target, content, length);
        return true;
    }
    // Converted in a copy: the strings in memory keep their bytes, CR LF inside a string included.
    std::string disk(content, length);
    for (size_t p = 0; p + 1 < disk.size();) {
        // Pairs are taken from the left without overlap, so four NULs in a row become two line
        // ends and an empty line survives. A single NUL is written as it is.
        if (disk[p] == '\0' && disk[p + 1] == '\0') {
            disk[p] = '\r';
            disk[p + 1] = '\n';
            p += 2;
        } else {
            ++p;
        }
    }
    LCFileBuf::SaveBytes(target, disk.data(), disk.size());
    return true;
}

bool LCFileStr::LoadOrCreate(const std::string& path, const std::string& defaultText)
{
    m_offsets.clear();
    try {
        Load(path);
        return false;
    } catch (CFileException* e) {
        // Only a missing file leads to the default text; after any other failure the file may
        // exist, and saving would overwrite it. The plain throw passes on the same exception
        // object, so it is deleted only when handled here.
        if (e->m_lOsError != static_cast<LONG>(ERROR_FILE_NOT_FOUND))
            throw;
        e->Delete();
    }
    LCFileBuf::SaveBytes(path, defaultText.data(), defaultText.size());
    Load(path);
    return true;
}

void LCFileStr::ShiftFrom(DWORD index, long long delta)
{
    for (size_t j = index; j < m_offsets.size(); ++j)
        m_offsets[j] = static_cast<DWORD>(m_offsets[j] + delta);
}

// The text must not point into this object's own buffer, since the gap is opened before the text
// is copied.
int LCFileStr::InsStr(const char* text, DWORD index)
{
    if (!text)
        return -1;
    const size_t len = std::strlen(text);
    const DWORD term = TermSize();
    // The limit leaves room below the DWORD maximum for the terminators, at most four bytes: two
    // that complete the last string and two for the new one.
    if (len > 0xFFFFFFF0u - m_buf.GetLength())
        LCThrowOverflowException();
    const DWORD count = GetCount();
    const bool append = index >= count;
    DWORD at;
    if (append) {
        index = count;
        if (count > 0) {
            // A last string without its terminators (edited outside) gets them before another
            // string follows, so the two stay apart.
            const DWORD last = m_offsets.back();
            const DWORD end = last + static_cast<DWORD>(std::strlen(m_buf.GetContent() + last));
            const DWORD after = m_buf.GetLength() - end;
            if (end > last && after < term)
                m_buf.InsertGap(m_buf.GetLength(), term - after);
        }
        at = m_buf.GetLength();
    } else {
        at = m_offsets[index];
    }
    const DWORD size = static_cast<DWORD>(len) + term;
    m_buf.InsertGap(at, size);
    std::memcpy(m_buf.GetContent() + at, text, len);  // the terminators are NUL already
    if (append) {
        m_offsets.push_back(at);
    } else {
        // The shift comes before the insert, so the new offset is not moved itself. Inserting
        // "xyz" at 1 into offsets 0 and 4 in CR LF mode takes 5 bytes and gives 0, 4 and 9.
        ShiftFrom(index, size);
        m_offsets.insert(m_offsets.begin() + index, at);
    }
    return static_cast<int>(index);
}

int LCFileStr::AddResourceStr(UINT id)
{
    const std::string text = LCLoadString(id);
    return InsStr(text.c_str(), GetCount());
}

DWORD LCFileStr::DelStr(DWORD index, DWORD count)
{
    const DWORD total = GetCount();
    if (index >= total)
        LCThrowBoundException();
    if (count > total - index)
        count = total - index;
    if (count == 0)
        return 0;
    const DWORD from = m_offsets[index];
    // The range runs to the next string's start, so terminators go with their text. With offsets
    // 0, 4 and 8, deleting string 1 removes bytes 4 to 7 and leaves 0 and 4.
    const DWORD to = index + count < total ? m_offsets[index + count] : m_buf.GetLength();
    m_buf.DeleteBytes(from, to - from);
    m_offsets.erase(m_offsets.begin() + index, m_offsets.begin() + index + count);
    // After the erase, index is the first string behind the gap. The cast comes before the minus
    // sign, because a negated DWORD would wrap.
    ShiftFrom(index, -static_cast<long long>(to - from));
    return count;
}

std::vector<DWORD> LCFileStr::NonEmptyLines() const
{
    std::vector<DWORD> lines;
    for (DWORD i = 0; i < GetCount(); ++i)
        if (m_buf.GetContent()[m_offsets[i]] != '\0')
            lines.push_back(i + 1);
    return lines;
}

DWORD LCFileStr::DelEmptyStrs()
{
    DWORD removed = 0;
    // Runs from the end, so a deletion never moves a string that is still to be checked.
    for (DWORD i = GetCount(); i-- > 0;) {
        if (m_buf.GetContent()[m_offsets[i]] == '\0') {
            DelStr(i, 1);
            ++removed;
        }
    }
    return removed;
}

void LCFileStr::DelAll()
{
    // DelStr throws for index 0 of an empty list, hence the test.
    if (GetCount() > 0)
        DelStr(0, GetCount());
}

int LCFileStr::SetStr(DWORD index, const std::string& textIn)
{
    if (index >= GetCount())
        LCThrowBoundException();
    const std::string text(textIn.c_str());  // up to its first NUL, like every string here
    const DWORD at = m_offsets[index];
    const DWORD oldLen = static_cast<DWORD>(std::strlen(m_buf.GetContent() + at));
    const DWORD newLen = static_cast<DWORD>(text.size());
    if (newLen > oldLen) {
        if (newLen - oldLen > 0xFFFFFFF0u - m_buf.GetLength())
            LCThrowOverflowException();
        // The gap opens at the end of the old text, ahead of its terminators, which therefore stay
        // in place. Shortening cuts at the new end for the same reason.
        m_buf.InsertGap(at + oldLen, newLen - oldLen);
    } else if (newLen < oldLen) {
        m_buf.DeleteBytes(at + newLen, oldLen - newLen);
    }
    std::memcpy(m_buf.GetContent() + at, text.data(), newLen);
    // Later strings move; one that shares this offset (appended behind a zero-byte last line)
    // shares the text too and stays.
    const long long delta = static_cast<long long>(newLen) - oldLen;
    for (size_t j = index + 1; j < m_offsets.size(); ++j)
        if (m_offsets[j] > at)
            m_offsets[j] = static_cast<DWORD>(m_offsets[j] + delta);
    return static_cast<int>(index);
}

// The pointer leads into the buffer and should not be kept across an edit, which can move the
// bytes.
const char* LCFileStr::GetStr(DWORD index) const
{
    if (index >= GetCount())
        LCThrowBoundException();
    return m_buf.GetContent() + m_offsets[index];
}

DWORD LCFileStr::GetOffset(DWORD index) const
{
    if (index >= GetCount())
        LCThrowBoundException();
    return m_offsets[index];
}
