/*
 * Looks up the system's description of an error code and lays both out as a Russian text, which
 * Show puts in a message box. SetSysError sets the code and the description together, and Format
 * reads them.
 */
#include "foundation/LCErrMsg.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/SysErrorText.h"

LCErrMsg::LCErrMsg(DWORD code) { SetSysError(code); }

void LCErrMsg::SetSysError(DWORD code)
{
    m_dwCode = code;
    char buf[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   0x400, buf, sizeof(buf), nullptr);
    // The returned length is 0 when the system has no text for the code, which leaves the
    // description empty.
    m_strDesc.assign(buf, n);
    while (!m_strDesc.empty()) {
        const char c = m_strDesc.back();
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        m_strDesc.pop_back();
    }
}

const std::string& LCErrMsg::Format(const char* prefix, std::string& out) const
{
    // A null or empty prefix also drops the blank line after it.
    const std::string head = (prefix && *prefix) ? std::string(prefix) + "\n\n" : std::string();
    out = StrFormat("%sСистемный код ошибки:\n\t%u (%04XH)\nОписание:\n\t%s", head.c_str(), m_dwCode, m_dwCode,
                    m_strDesc.c_str());
    return out;
}

void LCErrMsg::Show(const char* prefix, const char* caption) const
{
    std::string text;
    Format(prefix, text);
    MessageBoxA(nullptr, text.c_str(), caption, MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND);
}
