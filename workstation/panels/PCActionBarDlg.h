// The action bar: the left column of the scheme window with the installation's logo and the colour
// legend of the segment states, drawn from the active scheme.
#pragma once

#include "ui/LCDialog.h"
#include "ui/LCStaticPict.h"

class PCPanelHost;

constexpr UINT PCACTIONBAR_DRAW_LEGEND = 0x401;

class PCActionBarDlg : public LCDialog {
public:
    PCActionBarDlg();
    ~PCActionBarDlg() override;

    // Paints the legend into the picture's context; 1.
    LRESULT OnDrawLegend(LCGDIDC& dc, LCStaticPict& pict);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LCStaticPict m_Logo;
    LCStaticPict m_Legend;
    PCPanelHost* m_pHost = nullptr;

protected:
    BOOL OnInitDialog() override;
    void InitLayout() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void LoadLogo();
    // The legend's font for the picture's width now; measured again only when the width changed.
    void FitLegendFont();
    int m_nLegendFontWidth = -1;  // the width the legend's font was fitted to
};
