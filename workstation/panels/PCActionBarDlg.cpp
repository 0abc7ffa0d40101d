/*
 * Runs the action bar panel, which shows a logo picture above a legend of the active scheme's
 * states. OnInitDialog attaches both picture controls, loads the logo and makes the legend's
 * picture, which is painted on demand: the legend control sends PCACTIONBAR_DRAW_LEGEND to the
 * dialog, and WindowProc passes it to OnDrawLegend. The legend's font depends on its width, so it
 * is fitted at the start and again after a size change.
 */
#include "workstation/panels/PCActionBarDlg.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "foundation/LCFileName.h"
#include "platform/PlatformFile.h"
#include "platform/SystemMetrics.h"
#include "resources/VeskResources.h"
#include "ui/LCGDIDC.h"
#include "ui/QtText.h"
#include "workstation/panels/PCPanelHost.h"
#include "workstation/panels/PCPanelTemplates.h"
#include "workstation/scheme/PCSchemeBase.h"

namespace {

// The font of the legend: the panels' font, made smaller until the title and every caption fit the
// picture's width.
QFont LegendFont(QFont font, int width)
{
    // QFontInfo gives the pixel size in use even when the font was set in points, where QFont
    // itself would return -1.
    int size = QFontInfo(font).pixelSize();
    for (;; --size) {
        font.setPixelSize(size);
        const QFontMetrics fm(font);
        bool fits = fm.horizontalAdvance(QtFromCp1251(PCSchemeBase::LegendText(0))) <= width;
        for (DWORD i = 1; fits && i <= PCSCHEME_STATE_COUNT; ++i)
            fits = PCSCHEME_LEGEND_TEXT_X + fm.horizontalAdvance(QtFromCp1251(PCSchemeBase::LegendText(i))) < width;
        // 8 pixels is the floor: at that size the font is returned even if a caption is still too
        // wide, which also ends the loop.
        if (fits || size <= 8)
            return font;
    }
}

}  // namespace

PCActionBarDlg::PCActionBarDlg() : LCDialog(IDD_ACTION_BAR) {}

PCActionBarDlg::~PCActionBarDlg()
{
    // The window goes while the picture members and this class's WindowProc still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL PCActionBarDlg::OnInitDialog()
{
    m_Logo.SubclassDlgItem(IDC_ACTION_LOGO, this);
    m_Legend.SubclassDlgItem(IDC_ACTION_LEGEND, this);
    const BOOL result = LCDialog::OnInitDialog();
    // The slider and its texts stay hidden; the bar gives them nothing to do.
    for (UINT id : {IDC_ACTION_SLIDER, IDC_ACTION_TEXT1, IDC_ACTION_TEXT2, IDC_ACTION_TEXT3})
        if (CWndWidget* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    LoadLogo();
    m_Legend.m_bFitToControl = 1;
    RECT r;
    m_Legend.GetClientRect(&r);
    m_Legend.AdjustClientRect(r);
    m_nLegendFontWidth = -1;  // a new legend control: its font is fitted again
    FitLegendFont();
    m_Legend.CreatePict(RectWidth(r), RectHeight(r));
    m_Legend.m_OwnerDraw = LCHWNDMessage(GetSafeHwnd(), PCACTIONBAR_DRAW_LEGEND, 0);
    m_Legend.RecalcLayout();
    if (m_Legend.GetSafeHwnd()) {
        // Set again here because FitLegendFont ran before CreatePict and so may have found no
        // picture to mark.
        m_Legend.m_bPictDirty = m_Legend.HasPict() ? 1 : 0;
        m_Legend.Invalidate(FALSE);
    }
    return result;
}

void PCActionBarDlg::InitLayout()
{
    if (m_Logo.GetSafeHwnd())
        AddControl(LCWNDEX_SIZE_X | LCWNDEX_SIZE_Y, m_Logo.GetSafeHwnd());
    // The legend follows the width but keeps its height, which is why only the width decides about
    // its font.
    if (m_Legend.GetSafeHwnd())
        AddControl(LCWNDEX_SIZE_X | LCWNDEX_MOVE_Y, m_Legend.GetSafeHwnd());
    LCDialog::InitLayout();
}

void PCActionBarDlg::FitLegendFont()
{
    const QFont* font = m_pHost ? m_pHost->GetPanelFont() : nullptr;
    // Returns before the width is recorded, so a later call can still fit the font once the host
    // and the control are there.
    if (!font || !m_Legend.GetSafeHwnd())
        return;
    RECT r;
    m_Legend.GetClientRect(&r);
    m_Legend.AdjustClientRect(r);
    if (RectWidth(r) == m_nLegendFontWidth)
        return;
    m_nLegendFontWidth = RectWidth(r);
    // Fitting starts from the panel font, not from the legend's current one, so the text can grow
    // again when the bar is widened.
    const QFont fitted = LegendFont(*font, RectWidth(r));
    if (m_Legend.GetWidget() && m_Legend.GetWidget()->font() == fitted)
        return;
    m_Legend.SetFont(fitted);
    m_Legend.m_bPictDirty = m_Legend.HasPict() ? 1 : 0;
    m_Legend.Invalidate(FALSE);
}

void PCActionBarDlg::LoadLogo()
{
    LCFileName name;
    name.SetFromResource(m_pHost ? m_pHost->GetPanelAppFolder() : std::string(), IDS_PATH_ACTION_BAR_IMAGE);
    name.Normalize();
    // A missing or unreadable logo hides its picture, without a message.
    const bool loaded = m_Logo.DeletePict() && m_Logo.GetPict().LoadFromFile(PlatformNativePath(name.GetPath()));
    if (!loaded) {
        m_Logo.ShowWindow(SW_HIDE);
        return;
    }
    m_Logo.m_bPictDirty = 0;  // the bitmap is the picture: nothing to draw over it
    m_Logo.UpdateScrollBars();
    m_Logo.Invalidate(FALSE);
}

LRESULT PCActionBarDlg::OnDrawLegend(LCGDIDC& dc, LCStaticPict& pict)
{
    RECT r;
    pict.GetClientRect(&r);
    pict.AdjustClientRect(r);
    if (pict.m_bVScrollShown)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    // The space under visible scroll bars is left out of the area painted white.
    if (pict.m_bHScrollShown)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    dc.SelectBrush(RGB(255, 255, 255));
    dc.SelectPen(RGB(255, 255, 255), PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 1);
    dc.Rectangle(r);
    // Without an active scheme the legend stays a plain white area.
    if (PCSchemeBase* scheme = m_pHost ? m_pHost->GetActiveScheme() : nullptr)
        scheme->m_LegendFrame.PaintAlphaAt(dc, &pict.GetPict(), pict.GetHScrollPos(), pict.GetVScrollPos(), nullptr);
    return 1;
}

LRESULT PCActionBarDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both parameters are pointers to the sender's objects, so the message has to be sent, not
    // posted; if either is null it goes to the base class.
    if (message == PCACTIONBAR_DRAW_LEGEND && wParam && lParam)
        return OnDrawLegend(*reinterpret_cast<LCGDIDC*>(wParam), *reinterpret_cast<LCStaticPict*>(lParam));
    // The base class handles WM_SIZE first, so that FitLegendFont measures the legend after the
    // layout has had its turn.
    const LRESULT result = LCDialog::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        FitLegendFont();
    return result;
}
