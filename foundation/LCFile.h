// The framework's file class with large transfers cut into pieces of 65520 bytes.
#pragma once

#include "platform/CFile.h"

constexpr UINT LCFILE_CHUNK = 65520;

class LCFile : public CFile {
public:
    using CFile::CFile;
    ~LCFile() override;

    // True when there is an entry (file or folder) at the path.
    static bool Exists(LPCSTR path);
    // Reads at most what is left after the position, in pieces, until the count or a read of 0.
    static ULONGLONG ReadChunked(CFile& file, void* buffer, ULONGLONG count);
    // Extends the file first when the data reaches past its end, then writes in pieces. Failures
    // are CFileException.
    static ULONGLONG WriteChunked(CFile& file, const void* data, ULONGLONG count);
};
