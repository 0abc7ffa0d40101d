// Shapes of the vector drawing model: the abstract shape, straight lines and text boxes.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "ui/LCGDIPen.h"

class LCGDIDC;

// The drawing context that shapes draw into while a layer is painted (null otherwise).
LCGDIDC* LCGDIGetCurrentDC();
void LCGDISetCurrentDC(LCGDIDC* dc);

class LCGDIVector {
public:
    virtual ~LCGDIVector() = default;
    virtual const char* GetTypeName() const = 0;
    // The stored rectangle; callers may change it in place.
    virtual RECT* GetRect() = 0;
    // Draws at the offset into the current drawing context; nothing without one.
    virtual void Draw(POINT offset) = 0;
    virtual bool HitTest(POINT offset, POINT point, DWORD penStyle, int tolerance) const = 0;
    virtual void GetBoundRect(RECT& r) const = 0;
    // The rectangle that holds what the shape draws, before the pen's width; false when the shape
    // does not know it (a text's box does not bound its letters).
    virtual bool GetDrawnBound(RECT&) const { return false; }
    virtual void MirrorX(int) {}
    virtual void MirrorY(int) {}
    virtual void Mirror(int a, int b)
    {
        MirrorX(a);
        MirrorY(b);
    }
    virtual void Offset(int, int) {}

protected:
    LCGDIVector() = default;
    LCGDIVector(const LCGDIVector&) = default;
    LCGDIVector& operator=(const LCGDIVector&) = default;
};

// A straight line from (x1, y1) = (left, top) to (x2, y2) = (right, bottom), kept in drawing order.
class LCGDILine : public LCGDIVector {
public:
    LCGDILine() = default;
    LCGDILine(LONG x1, LONG y1, LONG x2, LONG y2) : m_Rect{x1, y1, x2, y2} {}

    const char* GetTypeName() const override { return "Line"; }
    RECT* GetRect() override { return &m_Rect; }
    void Draw(POINT offset) override;
    bool HitTest(POINT offset, POINT point, DWORD penStyle, int tolerance) const override;
    void GetBoundRect(RECT& r) const override { r = m_Rect; }
    bool GetDrawnBound(RECT& r) const override
    {
        r = m_Rect;
        return true;
    }
    void MirrorX(int) override;
    void MirrorY(int) override;
    void Offset(int dx, int dy) override;

    RECT m_Rect{0, 0, 0, 0};
};

// Text anchor flags of LCGDIText.
constexpr DWORD LCGDITEXT_HANCHOR_MASK = 0x0F;
constexpr DWORD LCGDITEXT_HANCHOR_RIGHT = 0x01;
constexpr DWORD LCGDITEXT_HANCHOR_CENTER = 0x02;
constexpr DWORD LCGDITEXT_HANCHOR_FULLWIDTH = 0x03;
constexpr DWORD LCGDITEXT_VANCHOR_BOTTOM = 0x10;
constexpr DWORD LCGDITEXT_VANCHOR_CENTER = 0x20;
constexpr DWORD LCGDITEXT_VANCHOR_BASELINE = 0x30;
constexpr DWORD LCGDITEXT_VANCHOR_HALFASCENT = 0x40;
constexpr DWORD LCGDITEXT_OPAQUE = 0x100;

// A text anchored at its box's top-left corner; the box width is the wrapping width. Never hit.
class LCGDIText : public LCGDIVector {
public:
    LCGDIText() = default;

    const char* GetTypeName() const override { return "Text"; }
    RECT* GetRect() override { return &m_Rect; }
    void Draw(POINT offset) override;
    bool HitTest(POINT, POINT, DWORD, int) const override { return false; }
    void GetBoundRect(RECT& r) const override { r = m_Rect; }
    void MirrorX(int) override;
    void MirrorY(int) override;
    void Offset(int dx, int dy) override;

    // Box (0, 0, 100, 50); a null text keeps the current one; a null pen or brush means none.
    void Set(const char* text, DWORD anchor, DWORD format, COLORREF textColour, COLORREF bkColour,
             const LCGDIPen* pen, const LCGDIBrush* brush);

    RECT m_Rect{0, 0, 0, 0};
    std::string m_strText;
    DWORD m_dwAnchor = 0;
    DWORD m_dwFormat = 0;
    COLORREF m_clrText = 0;
    COLORREF m_clrBk = 0xFFFFFF;
    LCGDIPen m_Pen;
    LCGDIBrush m_Brush;
    BYTE m_bHasPen = 0;
    BYTE m_bHasBrush = 0;

private:
    void Normalize();
};
