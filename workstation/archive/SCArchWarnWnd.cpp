/*
 * Carries a warning from any thread to a message box on the thread that owns the window. Warn
 * keeps the first text under the mutex and posts a message; WindowProc takes the text and shows
 * it, or the destructor does if the message was not handled in time. Neither flag is ever reset,
 * so one object shows at most one box.
 */
#include "workstation/archive/SCArchWarnWnd.h"

#include "platform/MessageBox.h"

const char* const SCARCH_WARN_CAPTION = "Архив событий";

SCArchWarnWnd::SCArchWarnWnd()
{
    CreateHandle();
}

SCArchWarnWnd::~SCArchWarnWnd()
{
    if (!IsUIThread())
        return;
    // A warning raised just before the archive goes (its last batch failed) is still shown.
    if (PendingText(m_strShown))
        Show();
    DestroyWindow();
}

bool SCArchWarnWnd::PendingText(std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bWarned || m_bShown)
        return false;
    // Marked before the box opens: its modal loop dispatches messages, and a second request must
    // find nothing left to show.
    m_bShown = true;
    text = m_strText;
    return true;
}

void SCArchWarnWnd::Show()
{
    MessageBoxA(m_hWnd, m_strShown.c_str(), SCARCH_WARN_CAPTION, MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

void SCArchWarnWnd::Warn(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bWarned)
            return;
        m_bWarned = true;
        m_strText = text;
    }
    PostMessage(m_hWnd, WM_ARCH_WARNING, 0, 0);
}

bool SCArchWarnWnd::HasWarned() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bWarned;
}

LRESULT SCArchWarnWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_ARCH_WARNING)
        return CWnd::WindowProc(message, wParam, lParam);
    if (PendingText(m_strShown))
        Show();
    return 0;
}
