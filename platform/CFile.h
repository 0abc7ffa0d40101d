// The framework's binary file class over the platform's files: failures throw CFileException
// (by pointer) carrying the system error code and the file name. Reads and writes are whole
// transfers: a read returns fewer bytes than asked only at the end of the file.
#pragma once

#include <string>

#include "platform/Object.h"
#include "platform/WinTypes.h"

struct CFileStatus {
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // 0x10 for a folder
    INT64 m_mtime = 0;     // seconds since 1970
    std::string m_szFullName;
};

class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr BYTE directory = 0x10;

    CFile() = default;
    // Opens the file or throws CFileException.
    CFile(LPCSTR name, UINT flags);
    // Closes the file; never throws.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False on failure, with the cause in *error when given.
    virtual BOOL Open(LPCSTR name, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buf, UINT count);
    virtual void Write(const void* buf, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // Closes without reporting anything.
    virtual void Abort();

    const std::string& GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_hFile >= 0; }

    static BOOL GetStatus(LPCSTR name, CFileStatus& status);

    int m_hFile = -1;

protected:
    [[noreturn]] void ThrowLastError() const;

    std::string m_strFileName;
};
