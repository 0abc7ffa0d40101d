/*
 * Runs a dialog's fading from shared presets. The constructor copies one preset into the dialog,
 * and dimming then alters only that copy, which FadeInTransparent and FadeOutChildDialogs refresh
 * from the preset. PCSetAppDlgPresets therefore has to run before a dialog is constructed if its
 * values are to reach it there. Child dialogs are kept in the inherited pointer list and die with
 * their parent.
 */
#include "ui/PCCommonDlg.h"

#include "platform/AppPath.h"
#include "ui/WindowOwner.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(PCCommonDlg, LCDialogAlphaBlend)

namespace {
PCCommonDlgData g_presets[PC_DLG_PRESET_COUNT];

std::string AppFolder()
{
    std::string folder;
    AppGetModuleFolder(folder);
    return folder;
}
}  // namespace

PCCommonDlgData::PCCommonDlgData() : m_strFolder(AppFolder()) {}

void PCCommonDlgData::CopyProfile(PCCommonDlgData& target, const PCCommonDlgData& source)
{
    target.CopyBlend(source);
    target.m_nRestAlpha = source.m_nRestAlpha;
}

// An index out of range gives preset 0. The result is a reference, so a write through it changes
// what later copies receive.
PCCommonDlgData& PCGetDlgPreset(UINT index) { return g_presets[index < PC_DLG_PRESET_COUNT ? index : 0]; }

void PCSetAppDlgPresets()
{
    for (PCCommonDlgData& p : g_presets) {
        p.m_nMinAlpha = 0;
        p.m_nMaxAlpha = 255;
        p.m_nStep = 255;
        p.m_nPeriod = 1;
        p.m_nFadeInTimer = 250;
        p.m_nFadeOutTimer = 251;
        p.m_crKey = 0x010101;
        p.m_dwLayeredFlags &= ~LWA_COLORKEY;
        p.m_dwLayeredFlags |= LWA_ALPHA;
        p.m_dwOptions = (p.m_dwOptions & ~0x1u) | LCDAB_OPT_BACKBRUSH;
        p.m_crBack = 0xF0F0F0;
        p.m_nRestAlpha = 255;
    }
}

PCCommonDlg::PCCommonDlg(UINT templateId, UINT profile)
    : LCDialogAlphaBlend(templateId), LCPPtr(10), m_nDlgTemplate(templateId), m_nProfile(profile)
{
    // A profile of 4 or more copies nothing and keeps the base defaults, rather than falling back
    // to preset 0.
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        CopyProfile(*this, PCGetDlgPreset(m_nProfile));
    ApplyAlpha();
    m_dwState |= LCDAB_HIDEONFADEOUT;
}

PCCommonDlg::~PCCommonDlg()
{
    // Has to happen here: once the LCPPtr base destructor runs, virtual calls no longer reach this
    // class's OnDelElem.
    DelAll();
}

void PCCommonDlg::OnDelElem(void* p, DWORD)
{
    // The cast names the type AddChildDialog stored; with several base classes, another type's
    // address could differ.
    delete static_cast<PCCommonDlg*>(p);
}

BOOL PCCommonDlg::OnInitDialog()
{
    LCDialogAlphaBlend::OnInitDialog();
    m_bInitialized = true;
    return TRUE;
}

// The caller's x and y are ignored. An owner at (100, 50) puts the dialog at (116, 70); without
// one it goes to (16, 20).
BOOL PCCommonDlg::PositionWindow(HWND insertAfter, int /*x*/, int /*y*/, int cx, int cy, UINT flags)
{
    // At the owner's top-left corner, moved by (16, 20).
    int x = 16, y = 20;
    CWndWidget* owner = GetParent();
    if (!owner && GetWidget() && GetWidget()->parentWidget())
        owner = CWndWidget::FromWidget(GetWidget()->parentWidget()->window());
    if (owner) {
        RECT r;
        owner->GetWindowRect(&r);
        x += r.left;
        y += r.top;
    }
    return SetWindowPos(insertAfter, x, y, cx, cy, flags & ~SWP_NOMOVE);
}

void PCCommonDlg::StartFadeIn()
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    LCDialogAlphaBlend::StartFadeIn();
    // A window of its own (not a panel inside the frame) comes up, or back, raised, and active
    // unless it is one that must leave the keyboard where it is.
    if (QWidget* w = GetWidget(); w && w->isWindow() && w->isVisible()) {
        if (m_bActivateOnFadeIn) {
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
            RaiseAndActivate(w);
        } else {
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            RaiseWithoutActivating(w);
        }
    }
    if (m_bRepaintPending) {
        Invalidate(TRUE);
        m_bRepaintPending = false;
    }
}

void PCCommonDlg::StartFadeOut() { LCDialogAlphaBlend::StartFadeOut(); }

void PCCommonDlg::OnFadeOutDone()
{
    // FadeOutOpaque makes these two equal. With the application presets an ordinary fade-out
    // compares 0 with 255 and goes on to the base class.
    if ((m_dwState & LCDAB_HIDEONFADEOUT) && m_nMinAlpha == m_nRestAlpha)
        return;  // only dimmed: stays visible
    LCDialogAlphaBlend::OnFadeOutDone();
}

void PCCommonDlg::FadeOutOpaque(int)
{
    m_nMinAlpha = m_nRestAlpha;
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    LCDialogAlphaBlend::StartFadeOut();
}

void PCCommonDlg::FadeInTransparent(int)
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    LCDialogAlphaBlend::StartFadeIn();
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        CopyProfile(*this, PCGetDlgPreset(m_nProfile));
}

void PCCommonDlg::ApplyAlpha()
{
    if (!m_bInitialized)
        return;
    if (m_dwState & LCDAB_HIDEONFADEOUT)
        m_bRepaintPending = true;
    // Keeps the low byte only, so 300 becomes 44.
    m_nMaxAlpha &= 0xFF;
    m_nAlpha = m_nMaxAlpha;
    SetLayeredWindowAttributes(m_crKey, static_cast<BYTE>(m_nAlpha), m_dwLayeredFlags);
    Invalidate(TRUE);
}

void PCCommonDlg::FadeOutChildDialogs()
{
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        m_nMinAlpha = PCGetDlgPreset(m_nProfile).m_nMinAlpha;
    for (DWORD i = 0; i < GetCount(); ++i) {
        PCCommonDlg* child = GetChildDialog(i);
        if (!child)
            continue;
        child->FadeOutChildDialogs();
        // The qualified call bypasses a child's own StartFadeOut override.
        child->LCDialogAlphaBlend::StartFadeOut();
    }
}
