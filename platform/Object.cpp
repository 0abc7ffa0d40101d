/*
 * Implements run-time class records, linked from derived to base, and exceptions that produce
 * readable messages. The virtual GetErrorMessage fills a caller's buffer; GetErrorText calls it
 * with growing buffers until the whole text fits, and ReportError shows that text in a message
 * box.
 */
#include "platform/Object.h"

#include <cstring>
#include <vector>

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/SysErrorText.h"

// Walks from this record to the root comparing addresses, not names. A class counts as derived
// from itself, and a null base gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// Each line defines a class's record and its GetRuntimeClass. The second argument must be the real
// C++ base, because IsKindOf follows this link.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

BOOL CException::CopyMessage(const char* text, LPSTR buf, UINT size, PUINT help)
{
    if (!buf || size == 0)
        return FALSE;
    const size_t len = std::strlen(text);
    // One byte is kept for the NUL: size 5 with "abcdefg" stores "abcd". Truncation still returns
    // TRUE.
    const size_t n = len < size - 1 ? len : size - 1;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    if (help)
        *help = 0;
    return TRUE;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    if (pnHelpContext)
        *pnHelpContext = 0;
    // The base class has no text of its own; FALSE makes GetErrorText return empty and ReportError
    // use its generic message.
    return FALSE;
}

std::string CException::GetErrorText() const
{
    // Grow until the text fits.
    for (UINT size = 512; size <= (1u << 24); size *= 4) {
        std::vector<char> buf(size, '\0');
        if (!GetErrorMessage(buf.data(), size))
            return {};
        const size_t len = std::strlen(buf.data());
        // A text that fills the buffer may have been cut, so a spare byte is required: 510
        // characters pass at size 512, while 511 lead to a retry with 2048.
        if (len + 1 < size)
            return std::string(buf.data(), len);
    }
    return {};
}

int CException::ReportError(UINT nType, UINT /*nMessageID*/) const
{
    std::string text = GetErrorText();
    if (text.empty())
        text = "Во время выполнения операции произошла неопознанная ошибка.";
    return MessageBoxA(nullptr, text.c_str(), nullptr, nType);
}

// When m_bAutoDelete is set, the pointer must not be used after this call.
void CException::Delete()
{
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("Недостаточно памяти.", lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "")
{
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    std::string text = m_strFileName.empty() ? std::string("Ошибка файла.")
                                              : "Ошибка файла \"" + m_strFileName + "\".";
    // Only a positive code is looked up, so the default of -1 adds nothing to the text.
    if (m_lOsError > 0) {
        const std::string sys = SysErrorText(static_cast<DWORD>(m_lOsError));
        if (!sys.empty())
            text += " " + sys;
    }
    return CopyMessage(text.c_str(), lpszError, nMaxError, pnHelpContext);
}

// Takes system error codes, not errno values: 2 gives fileNotFound, 112 gives diskFull. Codes
// without a case become genericException.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0: return none;
    case 2: return fileNotFound;
    case 3: return badPath;
    case 4: return tooManyOpenFiles;
    case 5: return accessDenied;
    case 6: return invalidFile;
    case 25: return badSeek;
    case 32: return sharingViolation;
    case 33: return lockViolation;
    case 38: return endOfFile;
    case 112: return diskFull;
    case 29:
    case 30:
    case 31: return hardIO;
    default: return genericException;
    }
}

void AfxThrowMemoryException() { throw new CMemoryException(); }

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw new CFileException(cause, osError, fileName);
}
