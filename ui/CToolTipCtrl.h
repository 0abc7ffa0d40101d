// The tooltip control (in place of the common tooltip): tools by window or by rectangle with a text
// or a text callback, relayed mouse messages that pop the tip up after the initial delay, tracking
// tips placed by their owner, and the notices TTN_NEEDTEXTA, TTN_SHOW and TTN_POP sent to each tool's
// window. The tip is a frameless Qt tool-tip window showing the text.
#pragma once

#include <string>
#include <vector>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"
#include "ui/ToolTipText.h"

class QLabel;

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

// Tool flags (TTF_IDISHWND comes with the text request).
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;

// Notices.
constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
constexpr UINT TTN_POP = static_cast<UINT>(-522);

// Delay kinds.
constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))

struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HANDLE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};

class CToolTipCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // Makes the tip window (hidden) owned by the parent window.
    BOOL Create(CWndWidget* parent, DWORD style = 0);
    DWORD GetTipStyle() const { return m_tipStyle; }

    // Tools, found by their window and id.
    BOOL AddTool(const TOOLINFOA* info);
    void DelTool(HWND hwnd, UINT_PTR id);
    // Fills the tool's flags, window, rectangle and text (the callback marker or the tool's own
    // text, which stays valid until the tool changes); false for an unknown tool.
    BOOL GetToolInfo(TOOLINFOA* info) const;
    void SetToolInfo(const TOOLINFOA* info);
    void UpdateTipText(const char* text, HWND hwnd, UINT_PTR id);
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }

    void Activate(BOOL activate);
    bool IsActive() const { return m_active; }
    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const { return m_maxWidth; }
    void SetDelayTime(DWORD kind, int ms);
    int GetDelayTime(DWORD kind) const;

    // A mouse message of a window with tools: moving onto a tool arms the pop-up after the initial
    // delay, leaving it or pressing a button takes the tip down.
    void RelayEvent(const MSG* msg);
    // Shows the armed tool at once (TTM_POPUP).
    void Popup();
    // Takes the tip down (TTM_POP).
    void Pop();
    // Tracking tools: shown and placed by their owner.
    void TrackActivate(BOOL activate, const TOOLINFOA* info);
    void TrackPosition(int x, int y);
    // The window rectangle of a tip whose text occupies `rect` (larger) or the reverse.
    void AdjustRect(RECT* rect, BOOL larger) const;

    bool IsShown() const { return m_shownTool >= 0; }
    // The text of the tip on show.
    const std::string& GetShownText() const { return m_shownText; }
    QLabel* GetLabel() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnWidgetGone() override;

private:
    struct Tool {
        UINT flags = 0;
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        RECT rect{0, 0, 0, 0};
        bool callback = false;
        std::string text;
        LPARAM lParam = 0;
    };
    int Find(HWND hwnd, UINT_PTR id) const;
    static void Fill(Tool& t, const TOOLINFOA* info);
    int HitTool(HWND hwnd, POINT pt) const;
    void Show(int tool, bool placeAtCursor);
    LRESULT NotifyTool(const Tool& t, NMHDR& hdr);
    void Arm(int tool);

    std::vector<Tool> m_tools;
    DWORD m_tipStyle = 0;
    bool m_active = true;
    int m_maxWidth = -1;
    int m_initialDelay = 500;
    int m_autoPop = 5000;
    int m_reshow = 100;
    int m_armedTool = -1;
    int m_shownTool = -1;
    std::string m_shownText;
    POINT m_lastScreenPt{0, 0};
    POINT m_trackPt{0, 0};
    HWND m_lastHwnd = nullptr;
    POINT m_lastPt{0, 0};
};
