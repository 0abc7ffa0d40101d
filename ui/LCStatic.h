// Static control (in place of CStatic) over a Qt widget: the control either creates its own widget or
// takes over one made from a dialog template, and receives the widget's paint, size and mouse events
// as its handlers. AdjustClientRect is the hook every client-rectangle computation of the picture
// controls passes through.
#pragma once

#include <string>

#include <QFont>
#include <QPointer>

#include "platform/Window.h"
#include "platform/WinTypes.h"

class QEvent;
class QPainter;
class QWidget;
class LCStaticFilter;


class LCStatic : public CWnd {
public:
    LCStatic();
    ~LCStatic() override;

    // Makes a child widget of parent (null: a widget without parent, never shown) at rect.
    BOOL Create(const char* text, const RECT& rect, QWidget* parent, UINT id);
    // Takes over an existing widget (a dialog's template control); PreSubclassWindow runs first.
    BOOL SubclassWidget(QWidget* widget, UINT id);
    BOOL DestroyWindow() override;

    virtual void PreSubclassWindow() {}
    virtual void AdjustClientRect(RECT&) {}

    QWidget* GetWidget() const { return m_pWidget.data(); }
    UINT GetDlgCtrlID() const { return m_nID; }
    void GetClientRect(RECT* r) const;
    // Marks the widget for repainting; erasing makes no difference here since every paint fills it.
    void Invalidate(BOOL erase = TRUE);
    // Repaints what is invalid at once.
    void UpdateWindow();
    void SetRedraw(BOOL redraw);
    void SetWindowText(const char* text);
    const std::string& GetWindowText() const { return m_strText; }
    QFont GetFont() const;
    // Text and background colours of the control's device context (the widget's palette).
    COLORREF GetItemTextColor() const;
    COLORREF GetItemBkColor() const;

protected:
    // The widget's events, as the control's handlers.
    virtual void OnPaint(QPainter&) {}
    virtual void OnSizeChanged() {}
    virtual void OnMouse(UINT, int, int) {}
    virtual void OnMouseLeave() {}

private:
    friend class LCStaticFilter;
    bool HandleEvent(QEvent* event);
    void Unbind();

    QPointer<QWidget> m_pWidget;
    LCStaticFilter* m_pFilter = nullptr;
    bool m_bOwnsWidget = false;
    UINT m_nID = 0;
    std::string m_strText;
    int m_nLastWidth = -1;
    int m_nLastHeight = -1;
};
