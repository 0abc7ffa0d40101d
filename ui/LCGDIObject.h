// The vector drawing model's blocks of shapes and the objects that place a block with a pen and a
// brush. Containers hold plain pointers and own nothing.
#pragma once

#include <functional>

#include "foundation/LCCollectCSE.h"
#include "platform/WinTypes.h"
#include "ui/LCGDIPen.h"
#include "ui/LCGDIVector.h"

class LCGDIDC;
class LCGDIObject;

// Called for each object after all objects of its layer are painted.
struct LCGDIAfterPaintInfo {
    LCGDIObject* pObject;
    LCGDIDC* pDC;
    const POINT* pOrigin;  // the layer origin
};

// Called for each object before its pen and brush are made; the copies may be changed for this paint.
struct LCGDIStyleInfo {
    LCGDIObject* pObject;
    LCGDIPen pen;
    LCGDIBrush brush;
};

struct LCGDIPaintCallbacks {
    std::function<void(const LCGDIAfterPaintInfo&)> afterPaint;
    std::function<void(LCGDIStyleInfo&)> style;
};

// Object hit-test flag: the tolerance is taken as given, without half the pen width.
constexpr DWORD LCGDI_HIT_EXACT = 0x1;

// A group of shapes drawn with one pen and brush.
class LCGDIBlock : public LCAPtr {
public:
    LCGDIBlock();

    LCGDIVector* GetVector(DWORD index) const;
    virtual void Draw(POINT offset);
    // Index of the last shape hit, or -1.
    virtual int HitTest(POINT offset, POINT point, DWORD penStyle, int tolerance) const;
    // Union of the shapes' normalised rectangles; (0, 0, 0, 0) without shapes.
    void GetBoundRect(RECT& r) const;
};

// A block placed at a position with a pen and a brush; flashes while its highlight counts down.
class LCGDIObject {
public:
    LCGDIObject() = default;
    virtual ~LCGDIObject() = default;
    LCGDIObject(const LCGDIObject&) = default;
    LCGDIObject& operator=(const LCGDIObject&) = default;

    virtual void Paint(const LCGDIPaintCallbacks* callbacks) { PaintAt(0, 0, callbacks); }
    virtual void PaintAt(int dx, int dy, const LCGDIPaintCallbacks* callbacks) { PaintOffset(POINT{dx, dy}, callbacks); }
    // Paints into the current drawing context; an object without a block, pen or brush is skipped.
    virtual void PaintOffset(POINT offset, const LCGDIPaintCallbacks* callbacks);
    // Index of the topmost shape hit, or -1.
    virtual int HitTest(POINT offset, POINT point, int tolerance, DWORD flags) const;
    // True when nothing the object paints at the offset can reach the area: every shape is bounded
    // by its rectangle and the rectangles, grown by the pen's width, miss the area.
    bool MissesArea(POINT offset, const RECT& area) const;

    // The index-th shape of the block (null without a block).
    LCGDIVector* GetVector(DWORD index) const;

    LONG m_nX = 0;
    LONG m_nY = 0;
    LCGDIBlock* m_pBlock = nullptr;
    LCGDIBrush* m_pBrush = nullptr;
    LCGDIPen* m_pPen = nullptr;
    DWORD m_dwHighlight = 0;
    DWORD m_dwHighlightCount = 0;
};
