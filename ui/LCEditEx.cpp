/*
 * Filters WM_CHAR before it is dispatched: returning TRUE swallows the character, otherwise the
 * message goes on to the base, possibly with a rewritten wParam.
 */
#include "ui/LCEditEx.h"

IMPLEMENT_DYNAMIC(LCEditEx, LCEdit)

namespace {
bool In(const std::optional<std::string>& set, char c) { return set && set->find(c) != std::string::npos; }
}  // namespace

BOOL LCEditEx::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_CHAR) {
        const char c = static_cast<char>(msg->wParam & 0xFF);
        if (static_cast<unsigned char>(c) < 0x20)
            return LCEdit::PreTranslateMessage(msg);  // control characters always pass
        if (m_allowed && !In(m_allowed, c) && !In(m_extraAllowed, c))
            return TRUE;
        if (In(m_forbidden, c))
            return TRUE;
        // Replacement comes last, so the sets are tested against the typed character. With "abc"
        // and "xy", b becomes y and c stays.
        if (m_replaced) {
            const size_t i = m_replaced->find(c);
            if (i != std::string::npos && m_replacements && m_replacements->size() > i)
                msg->wParam = static_cast<BYTE>((*m_replacements)[i]);
        }
    }
    return LCEdit::PreTranslateMessage(msg);
}
