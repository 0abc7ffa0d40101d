// The block stream: nested, length-prefixed blocks (u32 length L, then L content bytes) written and
// read through a tree of packers. A plain LCPacker is a child; roots are LCPackerFile and LCPackerMem.
#pragma once

#include <string>

#include "platform/Object.h"
#include "platform/WinTypes.h"

// Failure of the block stream: the system code of a failed file call (0 for size and format errors)
// and the text "LCPackerException: <text>".
class LCPackerException : public CException {
    DECLARE_DYNAMIC(LCPackerException)
public:
    LCPackerException(DWORD sysCode, const std::string& text);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    DWORD m_dwSysCode;
    std::string m_strMessage;
};

// Packer flag bits.
constexpr DWORD LCPACKER_SAVING = 0x1;
constexpr DWORD LCPACKER_LOADING = 0x2;
constexpr DWORD LCPACKER_ERROR = 0x4;    // on the root: an error was raised somewhere in the tree
constexpr DWORD LCPACKER_CLOSING = 0x8;  // set by the destructor
constexpr DWORD LCPACKER_PENDING = 0x10; // on the root: a destructor swallowed an error (see Complete)

class LCPacker {
public:
    // A child packer of the block that `parent` is saving or loading; null makes a root.
    explicit LCPacker(LCPacker* parent = nullptr);
    // Pads (save) or skips (load) the rest of the current block. Never throws: an error on the way
    // is recorded on the root and raised by the root's completion or by Complete().
    virtual ~LCPacker();
    LCPacker(const LCPacker&) = delete;
    LCPacker& operator=(const LCPacker&) = delete;

    virtual void BeginSave(DWORD size);
    virtual void BeginLoad();
    // n content bytes of the current block; null data pads (save) or skips (load).
    void SaveBlock(const void* data, DWORD n);
    void LoadBlock(void* data, DWORD n);

    // Explicit completion of a root after PackSave/PackLoad: raises an error that a destructor had to
    // swallow; a save whose block is incomplete is an error; a load skips what was left unread.
    void Complete();

    // Marks the root of the tree and throws LCPackerException with the text and code.
    [[noreturn]] void RaiseError(const std::string& text, DWORD sysCode);

    LCPacker* GetParent() const { return m_pParent; }
    LCPacker* GetRoot();
    const LCPacker* GetRoot() const;
    DWORD GetFlags() const { return m_dwFlags; }
    DWORD GetBlockSize() const { return m_dwSize; }
    DWORD GetDone() const { return m_dwDone; }
    bool IsSaving() const { return (m_dwFlags & LCPACKER_SAVING) != 0; }
    bool IsLoading() const { return (m_dwFlags & LCPACKER_LOADING) != 0; }
    bool IsErrorRaised() const { return (GetRoot()->m_dwFlags & LCPACKER_ERROR) != 0; }

protected:
    // The sink of a root packer; the base raises (a plain LCPacker cannot be a root) unless closing.
    virtual void OnSaveBlock(const void* data, DWORD n);
    virtual void OnLoadBlock(void* data, DWORD n);
    virtual void OnSaveComplete();
    virtual void OnLoadComplete();

    // Raises the error recorded by a destructor, if any (root only).
    void RaisePending();
    bool HasPending() const { return (GetRoot()->m_dwFlags & LCPACKER_PENDING) != 0; }

    LCPacker* m_pParent;
    DWORD m_dwFlags = 0;
    DWORD m_dwSize = 0;
    DWORD m_dwDone = 0;

private:
    void Transfer(const void* saveData, void* loadData, DWORD n, bool save);
    void RecordPending(DWORD sysCode, const std::string& text);

    int m_nUncaught;  // exceptions in flight at construction: more at destruction means unwinding
    DWORD m_dwPendingCode = 0;
    std::string m_strPendingText;
};
