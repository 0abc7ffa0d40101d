// An edit that filters typed characters: with an allowed set only its characters (and the extra
// allowed ones) are taken, forbidden ones never, and replaced ones arrive as their replacements.
// Control characters (backspace, tab, line feed, carriage return, editing keys) always pass.
#pragma once

#include <optional>
#include <string>

#include "ui/LCEdit.h"

class LCEditEx : public LCEdit {
    DECLARE_DYNAMIC(LCEditEx)
public:
    LCEditEx() = default;

    // Character sets (CP1251); null removes a set. The texts are copied.
    void SetAllowedChars(const char* chars) { Set(m_allowed, chars); }
    void SetExtraAllowedChars(const char* chars) { Set(m_extraAllowed, chars); }
    void SetForbiddenChars(const char* chars) { Set(m_forbidden, chars); }
    // replaced[i] becomes replacements[i] (when the replacement text is long enough).
    void SetReplacedChars(const char* replaced, const char* replacements)
    {
        Set(m_replaced, replaced);
        Set(m_replacements, replacements);
    }
    const char* GetAllowedChars() const { return m_allowed ? m_allowed->c_str() : nullptr; }

    // WM_CHAR filter.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Companions of a bound value (not owned): the spin whose buddy the edit is, and a slider.
    CWndWidget* m_pSpin = nullptr;
    CWndWidget* m_pSlider = nullptr;

private:
    static void Set(std::optional<std::string>& set, const char* chars)
    {
        if (chars)
            set = chars;
        else
            set.reset();
    }

    std::optional<std::string> m_extraAllowed;
    std::optional<std::string> m_allowed;
    std::optional<std::string> m_forbidden;
    std::optional<std::string> m_replaced;
    std::optional<std::string> m_replacements;
};
