// The drawing context: GDI-style drawing (pens, brushes, text, fills) on a QPainter, with the
// selections of a device context. It paints either into an image it opens a painter on, or through a
// painter it borrows (a widget being painted), whose state it restores when it ends.
#pragma once

#include <memory>
#include <string>

#include <QColor>
#include <QFont>
#include <QPen>

#include "platform/WinTypes.h"
#include "ui/LCGDIDefs.h"
#include "ui/LCGDIPen.h"

class QImage;
class QPainter;
class LCBitmap;

// COLORREF (0x00BBGGRR) to a Qt colour and back.
QColor LCGDIColor(COLORREF colour);
COLORREF LCGDIColorRef(const QColor& colour);
// The Qt pen and brush a GDI pen and brush descriptor stand for.
QPen LCGDIMakeQPen(const LCGDIPen& pen);
QBrush LCGDIMakeQBrush(const LCGDIBrush& brush);

class LCGDIDC {
public:
    // Paints into the image (which must outlive the context).
    explicit LCGDIDC(QImage& target);
    explicit LCGDIDC(LCBitmap& target);
    // Paints through a painter of a device width x height.
    LCGDIDC(QPainter& painter, int width, int height);
    virtual ~LCGDIDC();
    LCGDIDC(const LCGDIDC&) = delete;
    LCGDIDC& operator=(const LCGDIDC&) = delete;

    QPainter& Painter() { return *m_pPainter; }
    // Size of the surface (the selected bitmap).
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // The image painted into, or null on a borrowed painter.
    QImage* GetImage() const { return m_pImage; }

    // Raw selections; each gives the previous one back.
    LCGDIPen SelectObject(const LCGDIPen& pen);
    LCGDIBrush SelectObject(const LCGDIBrush& brush);
    QFont SelectObject(const QFont& font);
    void SelectStockObject(int object);
    const LCGDIPen& GetCurrentPen() const { return m_CurPen; }
    const LCGDIBrush& GetCurrentBrush() const { return m_CurBrush; }
    const QFont& GetCurrentFont() const { return m_Font; }

    // The wrapper's own pen and brush: a geometric pen and a solid brush built from the
    // descriptors below; the selections they replaced come back when the context ends.
    void SelectPen(COLORREF colour, DWORD penStyle, DWORD width);
    void SelectBrush(COLORREF colour);
    void SelectFont(const QFont& font);

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_clrText; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_clrBk; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }

    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    POINT GetCurrentPosition() const { return m_ptCur; }
    // Interior filled with the brush, outlined with the pen; right and bottom edges excluded.
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    BOOL Polygon(const POINT* points, int count);
    void FillRect(const RECT& r, const LCGDIBrush& brush);
    void FillSolidRect(const RECT& r, COLORREF colour);
    void DrawEdge(const RECT& r, UINT edge, UINT flags);
    // DrawText with the DT_ format bits (text in CP1251); gives the text height. With DT_CALCRECT
    // nothing is drawn and r's right and bottom become the text's extent.
    int DrawText(const std::string& text, RECT& r, UINT format);
    bool GetTextMetrics(TEXTMETRIC& tm) const;

    // Copies (SRCCOPY) a part of an image to (x, y).
    void BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy);
    // Blends a part of an image over (x, y) with a constant source alpha.
    void AlphaBlend(int x, int y, int width, int height, const QImage& source, int sx, int sy, BYTE alpha);

    // Descriptors of the wrapper's own pen and brush.
    LCGDIBrush m_BrushDesc;
    LCGDIPen m_PenDesc;

private:
    void Init();
    void ApplyPen();
    void ApplyBrush();
    void ApplyBackground();

    std::unique_ptr<QPainter> m_pOwnPainter;
    QPainter* m_pPainter = nullptr;
    QImage* m_pImage = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;

    LCGDIPen m_CurPen;
    LCGDIBrush m_CurBrush;
    QFont m_Font;
    COLORREF m_clrText = 0x000000;
    COLORREF m_clrBk = 0xFFFFFF;
    int m_nBkMode = OPAQUE;
    POINT m_ptCur{0, 0};

    // Selections replaced by SelectPen/SelectBrush/SelectFont, restored at the end.
    bool m_bPenReplaced = false;
    bool m_bBrushReplaced = false;
    bool m_bFontReplaced = false;
    LCGDIPen m_PrevPen;
    LCGDIBrush m_PrevBrush;
    QFont m_PrevFont;
};
