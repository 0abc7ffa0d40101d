// The base of the modeless operator dialogs: fade parameters from one of the application's four
// appearance presets, hiding instead of closing, a list of owned child dialogs, and dimming to a
// resting alpha.
#pragma once

#include <string>

#include "foundation/LCPPtr.h"
#include "ui/LCDialogAlphaBlend.h"

// An appearance profile: fade values, the resting alpha and the program's folder.
class PCCommonDlgData : public virtual LCDialogAlphaBlendData {
public:
    PCCommonDlgData();

    // Copies the source's fade values and resting alpha into the target.
    static void CopyProfile(PCCommonDlgData& target, const PCCommonDlgData& source);

    int m_nRestAlpha = 255;
    std::string m_strFolder;
};

constexpr UINT PC_DLG_PRESET_COUNT = 4;

// The application's presets (indexes 0 to 3).
PCCommonDlgData& PCGetDlgPreset(UINT index);
// Sets all four presets as the application does at start-up: fade from 0 to 255 in one step of 1 ms,
// colour key off, controls on the background colour 0xF0F0F0, resting alpha 255.
void PCSetAppDlgPresets();

class PCCommonDlg : public LCDialogAlphaBlend, public PCCommonDlgData, public LCPPtr {
    DECLARE_DYNAMIC(PCCommonDlg)
public:
    PCCommonDlg(UINT templateId, UINT profile);
    ~PCCommonDlg() override;

    BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    void StartFadeIn() override;
    void StartFadeOut() override;
    void OnFadeOutDone() override;

    virtual void FadeInTransparent(int unused = 0);
    virtual void FadeOutOpaque(int unused = 0);
    virtual void ApplyAlpha();

    // Restores the preset's fade-out end point here and in every child, and fades the children out.
    void FadeOutChildDialogs();
    // Appends an owned child dialog.
    void AddChildDialog(PCCommonDlg* child) { AddElem(child); }
    PCCommonDlg* GetChildDialog(DWORD i) const { return static_cast<PCCommonDlg*>(GetElem(i)); }

    UINT m_nDlgTemplate;
    UINT m_nProfile;
    CWndWidget* m_pAssocWnd = nullptr;
    bool m_bInitialized = false;
    bool m_bRepaintPending = false;
    // A window of its own comes up, or back, active (the operator's dialogs); without, it comes up
    // raised and leaves the keyboard where it is (a panel that shows itself while he types elsewhere).
    bool m_bActivateOnFadeIn = true;

protected:
    BOOL OnInitDialog() override;
    // The child list owns its dialogs.
    void OnDelElem(void* p, DWORD index) override;
};
