/*
 * Keeps a whole file in a vector with one extra NUL, so the content can be used as a C string.
 * Load fills it, the editing methods change it in place or by swapping in a new vector, and Save
 * writes the length without the NUL. Edits can move the bytes, so pointers from GetContent or
 * NextLine should not be kept across them.
 */
#include "foundation/LCFileBuf.h"

#include <new>

#include "foundation/LCExceptions.h"
#include "foundation/LCFile.h"
#include "platform/LastError.h"
#include "platform/Object.h"
#include "platform/PlatformFile.h"

namespace {
constexpr DWORD kMaxLength = 0xFFFFFFFEu;  // the length and its NUL stay within 32 bits

[[noreturn]] void ThrowLastFileError(const std::string& path)
{
    // Read the code first, before another call can change it.
    const LONG code = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, path.c_str());
}
}  // namespace

LCFileBuf::LCFileBuf(const std::string& path) { Load(path); }

void LCFileBuf::Clear()
{
    std::vector<char>().swap(m_content);
    m_dwLength = m_dwCursor = m_dwGapSize = m_dwGapPos = 0;
    m_strPath.clear();
}

void LCFileBuf::Load(const std::string& path)
{
    Clear();
    // Set before the file is opened, so the path stays known even when loading fails; the content
    // is then empty.
    m_strPath = path;
    LCFile file(path.c_str(), CFile::modeRead | CFile::shareExclusive | CFile::typeBinary);
    const ULONGLONG size = file.GetLength();
    if (size > kMaxLength) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ThrowLastFileError(path);
    }
    std::vector<char> content;
    try {
        content.resize(static_cast<size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    // A file that became shorter meanwhile keeps what was there.
    const ULONGLONG done = LCFile::ReadChunked(file, content.data(), size);
    file.Close();
    content.resize(static_cast<size_t>(done) + 1);
    content[static_cast<size_t>(done)] = '\0';
    // The new content is swapped in only when complete.
    m_content.swap(content);
    m_dwLength = static_cast<DWORD>(done);
}

void LCFileBuf::SaveBytes(const std::string& path, const char* data, size_t size)
{
    if (!PlatformSaveFileAtomic(path, data, size))
        ThrowLastFileError(path);
}

bool LCFileBuf::Save(const std::string& path)
{
    if (!path.empty())
        m_strPath = path;
    if (m_strPath.empty())
        return false;
    SaveBytes(m_strPath, GetContent(), m_dwLength);
    return true;
}

bool LCFileBuf::Exists(const std::string& path) { return LCFile::Exists(path.c_str()); }

void LCFileBuf::InsertGap(DWORD position, DWORD count, bool fromEnd)
{
    if (position > m_dwLength)
        position = m_dwLength;
    // With length 10, position 3 from the end becomes 7.
    if (fromEnd)
        position = m_dwLength - position;
    // The gap record is updated even for a count of 0, where nothing is inserted.
    m_dwGapSize = count;
    m_dwGapPos = position;
    if (count == 0)
        return;
    // Written as a subtraction because length + count could wrap in 32 bits.
    if (count > kMaxLength - m_dwLength)
        LCThrowOverflowException();
    try {
        // A buffer that was never loaded gets its closing NUL before the gap goes in front of it.
        if (m_content.empty())
            m_content.assign(1, '\0');
        m_content.insert(m_content.begin() + position, count, '\0');
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    m_dwLength += count;
}

void LCFileBuf::DeleteBytes(DWORD position, DWORD count)
{
    if (position >= m_dwLength || count == 0)
        return;
    if (count > m_dwLength - position)
        count = m_dwLength - position;
    // The range ends at the length at most, so the closing NUL survives.
    m_content.erase(m_content.begin() + position, m_content.begin() + position + count);
    m_dwLength -= count;
}

// Walks the text by cutting it in place. For "a\r\nb" the first call returns "a" and sets the
// cursor to 3, the second puts the CR back and returns "b" with the cursor at 5, and the third
// returns null and resets it to 0. A text that ends in CR LF yields one last empty line.
char* LCFileBuf::NextLine()
{
    if (m_content.empty())
        return nullptr;
    char* const buf = m_content.data();
    DWORD c = m_dwCursor;
    if (c > 1 && c <= m_dwLength && buf[c - 1] == '\n' && buf[c - 2] == '\0')
        buf[c - 2] = '\r';  // undo the previous call's cut
    if (c > m_dwLength) {
        m_dwCursor = 0;
        return nullptr;
    }
    // Past the length means that no line follows, unless the loop finds another line end.
    m_dwCursor = m_dwLength + 1;
    for (DWORD p = c + 1; p < m_dwLength; ++p) {
        if (buf[p] == '\n' && buf[p - 1] == '\r') {
            buf[p - 1] = '\0';
            m_dwCursor = p + 1;
            break;
        }
    }
    return buf + c;
}

DWORD LCFileBuf::CompleteLineEnds()
{
    DWORD added = 0;
    for (DWORD p = 0; p < m_dwLength; ++p)
        if (m_content[p] == '\n' && (p == 0 || m_content[p - 1] != '\r'))
            ++added;
    if (added == 0)
        return 0;
    if (added > kMaxLength - m_dwLength)
        LCThrowOverflowException();
    // A separate vector leaves the old content whole if memory runs out.
    std::vector<char> content;
    try {
        content.reserve(static_cast<size_t>(m_dwLength) + added + 1);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    for (DWORD p = 0; p < m_dwLength; ++p) {
        if (m_content[p] == '\n' && (p == 0 || m_content[p - 1] != '\r'))
            content.push_back('\r');
        content.push_back(m_content[p]);
    }
    content.push_back('\0');
    m_content.swap(content);
    m_dwLength += added;
    m_dwCursor = 0;
    return added;
}
