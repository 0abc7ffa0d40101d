// The foundation's exception family: heap objects thrown by pointer, caught as CException* (or the
// class itself) and ended with Delete().
#pragma once

#include <string>

#include "platform/Object.h"

// An index or position outside its container.
class LCBoundException : public CException {
    DECLARE_DYNAMIC(LCBoundException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// A count or size that would exceed its limit.
class LCOverflowException : public CException {
    DECLARE_DYNAMIC(LCOverflowException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// Bad buffer parameters: a fragment outside the block, a null buffer with a non-zero size.
class LCBufferException : public CException {
    DECLARE_DYNAMIC(LCBufferException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An invalid element count, or an operation that ring mode forbids.
class LCCollectionException : public CException {
    DECLARE_DYNAMIC(LCCollectionException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// A failure that the thrower's caller reports; carries its own text.
class LCUserException : public CException {
    DECLARE_DYNAMIC(LCUserException)
public:
    LCUserException() = default;
    explicit LCUserException(std::string text) : m_strText(std::move(text)) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    std::string m_strText;
};

[[noreturn]] void LCThrowBoundException();
[[noreturn]] void LCThrowOverflowException();
[[noreturn]] void LCThrowBufferException();
[[noreturn]] void LCThrowCollectionException();
[[noreturn]] void LCThrowUserException();
// The user exception with a text of the thrower's own.
[[noreturn]] void LCThrowUserException(const std::string& text);
