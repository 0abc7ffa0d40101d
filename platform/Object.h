// The object and exception base classes the system's classes derive from: run-time class records
// with names, and heap exceptions thrown by pointer and ended with Delete().
#pragma once

#include <string>

#include "platform/WinTypes.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();  // null: cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                \
public:                                     \
    static const CRuntimeClass class##cls;  \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(cls, base)                                                       \
    const CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), 0xFFFF, nullptr, \
                                           RUNTIME_CLASS(base)};                           \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Base of every exception: created with new, thrown by pointer, ended by the catcher with Delete().
class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;

    // Copies at most nMaxError - 1 characters of the text and a NUL; false for a null buffer or size 0.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    // Shows the text in a message box (MessageBoxA) and returns the answer.
    virtual int ReportError(UINT nType = 0x30, UINT nMessageID = 0) const;
    // The whole text, for reporting.
    std::string GetErrorText() const;
    // Deletes the object when it was created for auto-deletion.
    void Delete();

    BOOL m_bAutoDelete;

protected:
    static BOOL CopyMessage(const char* text, LPSTR buf, UINT size, PUINT help);
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    // The cause that matches a system error code.
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

// Throwers of the framework's own exceptions.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
