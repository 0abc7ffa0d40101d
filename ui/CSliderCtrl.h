// The slider (in place of the framework's trackbar) over a Qt slider: range and position, the
// parent told of user changes with WM_HSCROLL / WM_VSCROLL (TB_ codes, lParam the slider's window),
// and with TBS_TOOLTIPS a tracking tooltip over the thumb while it is dragged. The tooltip's tool is
// the slider's window; its notification window is the parent, and unless its text is a callback the
// slider writes its position into it.
#pragma once

#include "ui/CCtlCommon.h"
#include "ui/CToolTipCtrl.h"
#include "ui/CWndWidget.h"
#include "ui/LCScrollBar.h"  // WM_HSCROLL, WM_VSCROLL

class QObject;
class QSlider;
class CDialogEx;

constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_TOOLTIPS = 0x0100;


constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

class CSliderCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl();
    ~CSliderCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QSlider* GetSlider() const;

    int GetPos() const;
    void SetPos(int pos);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    // TBM_GETTOOLTIPS: the slider's tooltip, or null without TBS_TOOLTIPS.
    CToolTipCtrl* GetToolTips();

protected:
    void OnWidgetGone() override;

private:
    void Bind();
    void Scroll(WORD code);
    void UpdateTip(bool show);
    TOOLINFOA SliderTool() const;

    QObject* m_signals = nullptr;  // context of the slider's connections; gone with the binding
    CToolTipCtrl m_tip;
    int m_pendingCode = -1;
};
