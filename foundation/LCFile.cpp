/*
 * Moves large blocks to and from an open file in pieces of at most LCFILE_CHUNK bytes, starting at
 * the file's current position. For example, 100000 bytes go as 65520 and then 34480.
 */
#include "foundation/LCFile.h"

#include <algorithm>

LCFile::~LCFile() = default;

bool LCFile::Exists(LPCSTR path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status) != FALSE;
}

ULONGLONG LCFile::ReadChunked(CFile& file, void* buffer, ULONGLONG count)
{
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    // A position past the end counts as nothing left; the plain unsigned subtraction would wrap.
    const ULONGLONG left = length > position ? length - position : 0;
    count = std::min(count, left);
    ULONGLONG done = 0;
    while (done < count) {
        const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(count - done, LCFILE_CHUNK));
        const UINT got = file.Read(static_cast<BYTE*>(buffer) + done, piece);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

ULONGLONG LCFile::WriteChunked(CFile& file, const void* data, ULONGLONG count)
{
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    // With length 100, position 90 and count 30, the file is first set to 120 bytes.
    if (count > (length > position ? length - position : 0))
        file.SetLength(position + count);
    ULONGLONG done = 0;
    while (done < count) {
        const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(count - done, LCFILE_CHUNK));
        file.Write(static_cast<const BYTE*>(data) + done, piece);
        done += piece;
    }
    return done;
}
