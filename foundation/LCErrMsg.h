// A system error code with its description text.
#pragma once

#include <string>

#include "platform/WinTypes.h"

class LCErrMsg {
public:
    explicit LCErrMsg(DWORD code);
    virtual ~LCErrMsg() = default;

    // Stores the code and the system's text for it, trailing blanks and line breaks removed.
    void SetSysError(DWORD code);
    // "<prefix>\n\nСистемный код ошибки:\n\t<code> (<hex>H)\nОписание:\n\t<text>"
    const std::string& Format(const char* prefix, std::string& out) const;
    // Shows the formatted text in a task-modal warning box.
    void Show(const char* prefix, const char* caption) const;

    DWORD m_dwCode = 0;
    std::string m_strDesc;
};
