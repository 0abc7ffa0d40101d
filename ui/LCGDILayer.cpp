/*
 * Paints and hit-tests a stack of layers of drawing objects. Painting walks layers and objects
 * from the first to the last, hit testing from the last to the first, so what lies on top is found
 * first. While a layer paints, it publishes its context through LCGDISetCurrentDC, because objects
 * and shapes are handed an offset but no context. Blended painting runs the same Paint on a
 * temporary image and then blends that image into the real context.
 */
#include "ui/LCGDILayer.h"

#include <QImage>
#include <QPainter>

#include "ui/LCBitmap.h"
#include "ui/LCGDIDC.h"

LCGDILayer::LCGDILayer() : LCAPtr() {}

LCGDIObject* LCGDILayer::GetObject(DWORD index) const
{
    // The cast is unchecked, so a layer must hold nothing but LCGDIObject pointers.
    return static_cast<LCGDIObject*>(GetAt(index));
}

LCGDIObject* LCGDILayer::GetHitObject(const LCGDILayerHit& hit) const
{
    // A miss is stored as -1, which the cast to DWORD would turn into index 4294967295.
    if (hit.nObject < 0)
        return nullptr;
    return GetObject(static_cast<DWORD>(hit.nObject));
}

LCGDIVector* LCGDILayer::GetHitVector(const LCGDILayerHit& hit) const
{
    if (hit.nObject < 0 || hit.nVector < 0)
        return nullptr;
    const LCGDIObject* object = GetObject(static_cast<DWORD>(hit.nObject));
    return object ? object->GetVector(static_cast<DWORD>(hit.nVector)) : nullptr;
}

void LCGDILayer::Paint(LCGDIDC& dc, const LCGDIPaintCallbacks* callbacks)
{
    if (IsHidden())
        return;
    // PaintOffset puts back the pen and brush it found, so afterPaint callbacks start with this
    // solid black pen of width 1 and black brush. The saved pair is selected again at the end.
    const LCGDIPen oldPen = dc.SelectObject(LCGDIPen(PS_SOLID, 1, LCGDIBrush(BS_SOLID, 0x000000, 0)));
    const LCGDIBrush oldBrush = dc.SelectObject(LCGDIBrush(BS_SOLID, 0x000000, 0));
    // The previous context is kept, not assumed null, so a paint started from inside another paint
    // hands the outer one its context back.
    LCGDIDC* outer = LCGDIGetCurrentDC();
    LCGDISetCurrentDC(&dc);
    const POINT origin{m_nOriginX, m_nOriginY};
    // Objects that cannot reach the surface (or the painter's clip) are not drawn at all; with a
    // transformed painter every object is.
    QPainter& painter = dc.Painter();
    // MissesArea compares untransformed coordinates with the surface, which means nothing once the
    // painter scales, rotates or shifts.
    const bool cull = painter.isActive() && painter.transform().type() == QTransform::TxNone;
    QRect surface(0, 0, dc.GetWidth(), dc.GetHeight());
    if (cull && painter.hasClipping())
        surface &= painter.clipBoundingRect().toAlignedRect();
    // Right and bottom are exclusive here. QRect::right() would be one less: for left 0 and width
    // 100 it gives 99, while the area needs 100.
    const RECT area{surface.left(), surface.top(), surface.left() + surface.width(), surface.top() + surface.height()};
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i)
        if (LCGDIObject* object = GetObject(i))
            if (!cull || !object->MissesArea(origin, area))
                object->PaintOffset(origin, callbacks);
    // A second pass, so that what a callback draws lies above the whole layer. It has no cull
    // test: objects skipped as out of reach are reported too. The info and its pOrigin point to
    // locals and must not be kept after the call.
    if (callbacks && callbacks->afterPaint) {
        for (DWORD i = 0; i < n; ++i)
            if (LCGDIObject* object = GetObject(i))
                callbacks->afterPaint(LCGDIAfterPaintInfo{object, &dc, &origin});
    }
    LCGDISetCurrentDC(outer);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void LCGDILayer::PaintAlpha(LCGDIDC& dc, LCBitmap* target, const LCGDIPaintCallbacks* callbacks)
{
    if (IsHidden())
        return;
    // A null or empty target falls back to the context's size.
    const int w = target && !target->IsNull() ? target->GetWidth() : dc.GetWidth();
    const int h = target && !target->IsNull() ? target->GetHeight() : dc.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    // Pixels that no object touches stay transparent and leave the destination as it is when
    // blended.
    layer.fill(Qt::transparent);
    {
        // The inner scope destroys mem before AlphaBlend reads the image. Text colours and font
        // are carried over by hand because Paint sets up just a pen and a brush.
        LCGDIDC mem(layer);
        mem.SetTextColor(dc.GetTextColor());
        mem.SetBkColor(dc.GetBkColor());
        mem.SelectObject(dc.GetCurrentFont());
        Paint(mem, callbacks);
    }
    dc.AlphaBlend(0, 0, w, h, layer, 0, 0, m_bOpacity);
}

bool LCGDILayer::HitTest(POINT point, LCGDILayerHit& out, int tolerance, DWORD flags) const
{
    if (IsHidden())
        return false;
    // The record is reset only after the hidden check, so a visible layer that is missed
    // overwrites an earlier hit with -1.
    out.x = point.x;
    out.y = point.y;
    out.nObject = -1;
    out.nVector = -1;
    const POINT origin{m_nOriginX, m_nOriginY};
    for (DWORD i = GetCount(); i > 0; --i) {
        const LCGDIObject* object = GetObject(i - 1);
        if (!object)
            continue;
        const int v = object->HitTest(origin, point, tolerance, flags);
        if (v != -1) {
            out.nObject = static_cast<int>(i - 1);
            out.nVector = v;
            return true;
        }
    }
    return false;
}

bool LCGDILayer::StepBlink()
{
    bool running = false;
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i) {
        LCGDIObject* object = GetObject(i);
        if (!object || object->m_dwHighlightCount == 0)
            continue;
        // The step that reaches zero also clears the highlight and still counts as running. With a
        // count of 2, two calls return true and the third returns false.
        if (--object->m_dwHighlightCount == 0)
            object->m_dwHighlight = 0;
        running = true;
    }
    return running;
}

LCGDIFrame::LCGDIFrame() : LCAPtr() {}

LCGDILayer* LCGDIFrame::GetLayer(DWORD index) const
{
    return static_cast<LCGDILayer*>(GetAt(index));
}

void LCGDIFrame::Paint(LCGDIDC& dc, const LCGDIPaintCallbacks* callbacks)
{
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i)
        if (LCGDILayer* layer = GetLayer(i))
            layer->Paint(dc, callbacks);
}

void LCGDIFrame::PaintAlpha(LCGDIDC& dc, LCBitmap* target, const LCGDIPaintCallbacks* callbacks)
{
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i)
        if (LCGDILayer* layer = GetLayer(i))
            layer->PaintAlpha(dc, target, callbacks);
}

void LCGDIFrame::PaintAlphaAt(LCGDIDC& dc, LCBitmap* target, int dx, int dy, const LCGDIPaintCallbacks* callbacks)
{
    // Scrolling works by moving the origins for the length of the paint: with dx 30, a layer at
    // 100 paints at 70 and then returns to 100. Callbacks see the shifted origin.
    OffsetLayers(-dx, -dy);
    PaintAlpha(dc, target, callbacks);
    OffsetLayers(dx, dy);
}

bool LCGDIFrame::HitTest(POINT point, LCGDIFrameHit& out, int tolerance, DWORD flags) const
{
    out.x = point.x;
    out.y = point.y;
    // Set here because hidden layers leave the record untouched; a frame of hidden layers would
    // otherwise keep the caller's old values.
    out.nObject = -1;
    out.nVector = -1;
    out.nLayer = -1;
    for (DWORD i = GetCount(); i > 0; --i) {
        const LCGDILayer* layer = GetLayer(i - 1);
        // The layer fills the base part of the same record, and the frame adds the layer index.
        if (layer && layer->HitTest(point, out, tolerance, flags)) {
            out.nLayer = static_cast<int>(i - 1);
            return true;
        }
    }
    return false;
}

void LCGDIFrame::OffsetLayers(int dx, int dy)
{
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i) {
        LCGDILayer* layer = GetLayer(i);
        if (!layer)
            continue;
        if (dx != 0)
            layer->m_nOriginX += dx;
        if (dy != 0)
            layer->m_nOriginY += dy;
    }
}

bool LCGDIFrame::StepBlink()
{
    bool running = false;
    const DWORD n = GetCount();
    // StepBlink stands on the left of the || so that it runs for each layer. The other way round,
    // the first running layer would stop the countdown in those after it.
    for (DWORD i = 0; i < n; ++i)
        if (LCGDILayer* layer = GetLayer(i))
            running = layer->StepBlink() || running;
    return running;
}
