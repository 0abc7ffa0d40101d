// Static control (in place of CStatic) over a Qt widget: the control either creates its own widget or
// takes over one made from a dialog template, and receives the widget's paint, size and mouse events
// as its handlers. AdjustClientRect is the hook every client-rectangle computation of the picture
// controls passes through.
#pragma once

#include <QFont>

#include "platform/WinTypes.h"
#include "ui/CWndWidget.h"

class CDialogEx;
class QEvent;
class QPainter;
class QWidget;
class LCStaticFilter;

class LCStatic : public CWndWidget {
public:
    LCStatic();
    ~LCStatic() override;

    // Makes a child widget of parent (null: a widget without parent, never shown) at rect.
    BOOL Create(const char* text, const RECT& rect, QWidget* parent, UINT id);
    // Takes over an existing widget; PreSubclassWindow runs once the control is bound to it.
    BOOL SubclassWidget(QWidget* widget, UINT id);
    // Takes over the dialog's template control of that id.
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);

    virtual void PreSubclassWindow() {}
    virtual void AdjustClientRect(RECT&) {}

    // Switches repainting off and on (WM_SETREDRAW).
    void SetRedraw(BOOL redraw);
    QFont GetFont() const;
    // Text and background colours of the control's device context (the widget's palette).
    COLORREF GetItemTextColor() const;
    COLORREF GetItemBkColor() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The widget's events, as the control's handlers.
    virtual void OnPaint(QPainter&) {}
    // The size changed (WM_WINDOWPOSCHANGED without SWP_NOSIZE, for a size other than the last one).
    virtual void OnSizeChanged() {}
    virtual void OnMouse(UINT, int, int) {}
    virtual void OnMouseLeave() {}
    void OnWidgetGone() override;

private:
    friend class LCStaticFilter;
    void Bind();
    void Unbind();
    bool HandleEvent(QEvent* event);

    LCStaticFilter* m_pFilter = nullptr;
    int m_nLastWidth = -1;
    int m_nLastHeight = -1;
};
