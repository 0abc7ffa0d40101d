/*
 * Gives each exception class its runtime class data and its message, and defines the functions
 * that throw them. The four fixed-text classes and the user exception all hand their text to
 * CopyMessage with the caller's buffer and return its result. Other code throws through the
 * functions at the end, so it needs no knowledge of how the objects are created.
 */
#include "foundation/LCExceptions.h"

IMPLEMENT_DYNAMIC(LCBoundException, CException)
IMPLEMENT_DYNAMIC(LCOverflowException, CException)
IMPLEMENT_DYNAMIC(LCBufferException, CException)
IMPLEMENT_DYNAMIC(LCCollectionException, CException)
IMPLEMENT_DYNAMIC(LCUserException, CException)

BOOL LCBoundException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("LCBoundException: Index of array or collection is outside from limits", lpszError,
                       nMaxError, pnHelpContext);
}

BOOL LCOverflowException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("LCOverflowException: Result of operation is outside from limits", lpszError, nMaxError,
                       pnHelpContext);
}

BOOL LCBufferException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("LCBufferException: Buffer size or start position is invalid", lpszError, nMaxError,
                       pnHelpContext);
}

BOOL LCCollectionException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("LCCollectionException: Invalid using collection", lpszError, nMaxError, pnHelpContext);
}

// The text is the one given at construction, or empty when the exception was thrown without one.
BOOL LCUserException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage(m_strText.c_str(), lpszError, nMaxError, pnHelpContext);
}

// The thrown type is a pointer, so a handler must catch LCBoundException* or a base pointer; a
// catch by reference would not match.
void LCThrowBoundException() { throw new LCBoundException(); }
void LCThrowOverflowException() { throw new LCOverflowException(); }
void LCThrowBufferException() { throw new LCBufferException(); }
void LCThrowCollectionException() { throw new LCCollectionException(); }
void LCThrowUserException() { throw new LCUserException(); }
void LCThrowUserException(const std::string& text) { throw new LCUserException(text); }
