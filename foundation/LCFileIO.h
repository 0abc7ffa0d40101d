// File interface with an options word and numbered failure codes (LCFileIO), and its implementation
// over the platform's files (LCFileIOWin). Nothing here throws: operations return false and leave the
// failure code in GetLastResult() and the system's code as the thread's last error.
#pragma once

#include <string>

#include "platform/PlatformFile.h"
#include "platform/WinTypes.h"

// Options word.
constexpr DWORD LCFILEIO_READ = 0x1;
constexpr DWORD LCFILEIO_WRITE = 0x2;
constexpr DWORD LCFILEIO_OPENALWAYS = 0x4;  // create when missing
constexpr DWORD LCFILEIO_CREATENEW = 0x8;   // fail when present
constexpr DWORD LCFILEIO_OPEN = 0x80000000;

// Last result codes.
constexpr DWORD LCFILEIO_OK = 0;
constexpr DWORD LCFILEIO_ERR_OPEN = 2;
constexpr DWORD LCFILEIO_ERR_CLOSE = 3;
constexpr DWORD LCFILEIO_ERR_GETSIZE = 4;
constexpr DWORD LCFILEIO_ERR_SETSIZE = 5;
constexpr DWORD LCFILEIO_ERR_GETPOS = 6;
constexpr DWORD LCFILEIO_ERR_SETPOS = 7;
constexpr DWORD LCFILEIO_ERR_READ = 8;
constexpr DWORD LCFILEIO_ERR_WRITE = 9;

class LCFileIO {
public:
    virtual bool SetAccessMode(DWORD mask, bool on) = 0;
    virtual bool SetOptions(DWORD mask, bool on) = 0;
    virtual DWORD GetAllowedOptions() const = 0;
    virtual DWORD GetSupportedOptions() const = 0;
    virtual const std::string& GetFileName() const = 0;
    virtual bool Open() = 0;
    // Closes the file; what was written since Open becomes the file's content.
    virtual bool Close() = 0;
    virtual bool GetSize(UINT64& size) = 0;
    virtual bool SetSize(UINT64 size) = 0;
    virtual bool GetPosition(UINT64& pos) = 0;
    virtual bool SetPosition(UINT64 pos) = 0;
    virtual bool Read(void* buf, DWORD count, DWORD& done) = 0;
    virtual bool Write(const void* data, DWORD count, DWORD& done) = 0;
    virtual ~LCFileIO() = default;
    // Closes the file dropping what was written since Open: the file stays as it was.
    virtual bool Discard() { return Close(); }
    virtual DWORD GetLastResult() const = 0;
};

// A file with write access is written as a new version beside the old one (temporary file in the
// same folder) and put in its place by Close; Discard, or a failure of Close, leaves the old file
// byte for byte, and so does Close after a failed write, size or position step. A write session
// starts empty: it replaces the file. The destructor drops a write session that was not closed.
class LCFileIOWin : public LCFileIO {
public:
    LCFileIOWin(const std::string& path, DWORD options);
    ~LCFileIOWin() override;

    bool SetAccessMode(DWORD mask, bool on) override;
    bool SetOptions(DWORD mask, bool on) override;
    DWORD GetAllowedOptions() const override;
    DWORD GetSupportedOptions() const override;
    const std::string& GetFileName() const override { return m_strPath; }
    bool Open() override;
    bool Close() override;
    bool GetSize(UINT64& size) override;
    bool SetSize(UINT64 size) override;
    bool GetPosition(UINT64& pos) override;
    bool SetPosition(UINT64 pos) override;
    bool Read(void* buf, DWORD count, DWORD& done) override;
    bool Write(const void* data, DWORD count, DWORD& done) override;
    bool Discard() override;
    DWORD GetLastResult() const override { return m_dwResult; }

    DWORD GetOptions() const { return m_dwOptions; }
    DWORD GetDesiredAccess() const { return m_dwDesiredAccess; }
    DWORD GetCreationDisposition() const { return m_dwCreationDisposition; }

private:
    bool Result(DWORD code)
    {
        m_dwResult = code;
        return code == LCFILEIO_OK;
    }
    // Records a failed step of a write session, which Close then refuses to put in place.
    bool Failed(DWORD code);
    void UpdateDisposition();

    DWORD m_dwResult = LCFILEIO_OK;
    DWORD m_dwOptions = 0;
    int m_fd = -1;
    std::string m_strPath;
    DWORD m_dwDesiredAccess = 0;
    DWORD m_dwShareMode = 0;
    DWORD m_dwCreationDisposition = OPEN_EXISTING;
    DWORD m_dwFlagsAndAttributes = 0;
    PlatformAtomicFile m_write;  // the new version while a write session is open
    bool m_bWriteFailed = false;
    DWORD m_dwWriteError = 0;
};
