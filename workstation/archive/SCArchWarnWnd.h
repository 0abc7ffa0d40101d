// A hidden window of the archive that shows its warning on the user-interface thread: the archive's
// threads hand the text over and post; the box is shown once per run.
#pragma once

#include <mutex>
#include <string>

#include "platform/Window.h"

class SCArchWarnWnd : public CWnd {
public:
    static constexpr UINT WM_ARCH_WARNING = WM_APP + 0x130;

    // Creates the handle; user-interface thread.
    SCArchWarnWnd();
    ~SCArchWarnWnd() override;

    // Any thread: the first call keeps the text and posts; later calls do nothing.
    void Warn(const std::string& text);
    // True once a warning was raised.
    bool HasWarned() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The text of a warning not shown yet (marking it shown); false when there is none.
    bool PendingText(std::string& text);
    void Show();

    mutable std::mutex m_mutex;
    std::string m_strText;
    std::string m_strShown;  // user-interface thread
    bool m_bWarned = false;
    bool m_bShown = false;
};

extern const char* const SCARCH_WARN_CAPTION;  // "Архив событий"
