// Dialogs that fade in when shown and fade out before they hide or close, by stepping the alpha of
// a layered window on a window timer.
#pragma once

#include "ui/LCDialog.h"

// The fade parameters of a layered dialog (shared by a dialog and its appearance profile).
class LCDialogAlphaBlendData {
public:
    LCDialogAlphaBlendData() = default;
    virtual ~LCDialogAlphaBlendData() = default;

    // Copies the ten fade values.
    void CopyBlend(const LCDialogAlphaBlendData& src);

    int m_nMinAlpha = 1;
    int m_nMaxAlpha = 255;
    int m_nStep = 10;
    UINT m_nPeriod = 30;
    UINT m_nFadeInTimer = 250;
    UINT m_nFadeOutTimer = 251;
    COLORREF m_crKey = 0x010101;
    COLORREF m_crBack = 0xFEFEFE;
    DWORD m_dwLayeredFlags = LWA_ALPHA;
    DWORD m_dwOptions = 0;  // bit 1: controls other than edit boxes on the background colour
};

constexpr DWORD LCDAB_FADINGIN = 0x1;
constexpr DWORD LCDAB_SHOWN = 0x2;
constexpr DWORD LCDAB_FADINGOUT = 0x4;
constexpr DWORD LCDAB_HIDEONFADEOUT = 0x4000;
constexpr DWORD LCDAB_MODELESS = 0x8000;
constexpr DWORD LCDAB_OPT_BACKBRUSH = 0x2;

// Control kinds of a colour request.
constexpr int CTLCOLOR_MSGBOX = 0;
constexpr int CTLCOLOR_EDIT = 1;
constexpr int CTLCOLOR_LISTBOX = 2;
constexpr int CTLCOLOR_BTN = 3;
constexpr int CTLCOLOR_DLG = 4;
constexpr int CTLCOLOR_SCROLLBAR = 5;
constexpr int CTLCOLOR_STATIC = 6;

class LCDialogAlphaBlend : public LCDialog, public virtual LCDialogAlphaBlendData {
    DECLARE_DYNAMIC(LCDialogAlphaBlend)
public:
    explicit LCDialogAlphaBlend(UINT templateId = 0);

    // Creates the dialog modeless (flag 0x8000).
    BOOL Create(UINT templateId, CWndWidget* parent = nullptr) override;

    virtual BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    virtual void StartFadeIn();
    virtual void StartFadeOut();
    virtual void OnFadeOutDone();

    // The background colour a control of the kind is painted on, or false for the framework's colours.
    bool OnCtlColor(int ctlType, COLORREF* back) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsLayered() const { return (GetExStyle() & WS_EX_LAYERED) != 0; }

    int m_nAlpha = 0;
    UINT_PTR m_nTimer = 0;
    DWORD m_dwState = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);

private:
    void StopTimer();
    void ApplyBackground();
};
