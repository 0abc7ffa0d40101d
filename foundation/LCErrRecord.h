// Error mode bits and the error record every reporting class fills and shows.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// Error mode of memory blocks, collections and tables.
constexpr DWORD LC_ERRMODE_SHOW = 0x1;   // show a message box on failure
constexpr DWORD LC_ERRMODE_THROW = 0x2;  // throw the failure's exception after the report
constexpr DWORD LC_ERRMODE_MASK = LC_ERRMODE_SHOW | LC_ERRMODE_THROW;

// Message-box icons chosen by the throw bit.
constexpr UINT LC_ERRSTYLE_THROW = 16;    // MB_ICONHAND
constexpr UINT LC_ERRSTYLE_NOTHROW = 48;  // MB_ICONEXCLAMATION

inline UINT LCErrStyleForMode(DWORD mode)
{
    return (mode & LC_ERRMODE_THROW) ? LC_ERRSTYLE_THROW : LC_ERRSTYLE_NOTHROW;
}

class LCErrRecord {
public:
    LCErrRecord(DWORD type, DWORD sysCode, const char* sourceClass, const std::string& text, UINT style);

    // The full message text: the record's text and the "Дополнительно:" block.
    const std::string& Format(std::string& out) const;
    std::string Format() const;
    // Shows the full text in a task-modal box; returns the button pressed.
    int Show() const;

    std::string m_strStack;
    DWORD m_dwType;
    DWORD m_dwSysCode;
    const char* m_pszSourceClass;
    const char* m_pszHandlerClass;
    std::string m_strText;
    const char* m_pszCaption;
    UINT m_uStyle;
};

extern const char* const LC_ERR_CAPTION;  // "Сообщение об ошибке"
