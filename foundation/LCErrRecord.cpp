/*
 * Builds the long Russian error text from a record's fields and shows it in a message box. Both
 * Show and the one-argument-free Format go through the Format that fills the caller's string, so
 * the layout is kept in one place.
 */
#include "foundation/LCErrRecord.h"

#include "foundation/LCErrMsg.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"

const char* const LC_ERR_CAPTION = "Сообщение об ошибке";

namespace {
const char* const kUndefined = "Неопределён";
}

// The class name is kept as a pointer, so it must outlive the record. The source also stands as
// the handler until someone sets another.
LCErrRecord::LCErrRecord(DWORD type, DWORD sysCode, const char* sourceClass, const std::string& text,
                         UINT style)
    : m_dwType(type),
      m_dwSysCode(sysCode),
      m_pszSourceClass(sourceClass),
      m_pszHandlerClass(sourceClass),
      m_strText(text),
      m_pszCaption(LC_ERR_CAPTION),
      m_uStyle(style)
{
}

const std::string& LCErrRecord::Format(std::string& out) const
{
    std::string sys;
    // Code 0 means that no system code is known; other codes are looked up afresh at each
    // formatting.
    if (m_dwSysCode != 0) {
        const LCErrMsg msg(m_dwSysCode);
        sys = StrFormat("%u (%04XH)\n\tОписание: %s", m_dwSysCode, m_dwSysCode, msg.m_strDesc.c_str());
    } else {
        sys = StrFormat("%s или неуказан", kUndefined);
    }
    out = StrFormat("%s\nДополнительно:\n\tСтек: %s\n\tКласс-источник ошибки: %s\n\tКласс-обработчик ошибки: "
                    "%s\n\tСистемный код ошибки: %s",
                    m_strText.empty() ? "Текст сообщения: -\n" : m_strText.c_str(),
                    m_strStack.empty() ? kUndefined : m_strStack.c_str(),
                    m_pszSourceClass ? m_pszSourceClass : kUndefined,
                    m_pszHandlerClass ? m_pszHandlerClass : kUndefined, sys.c_str());
    return out;
}

std::string LCErrRecord::Format() const
{
    std::string out;
    Format(out);
    return out;
}

int LCErrRecord::Show() const
{
    const std::string text = Format();
    return MessageBoxA(nullptr, text.c_str(), m_pszCaption, m_uStyle | MB_TASKMODAL | MB_SETFOREGROUND);
}
