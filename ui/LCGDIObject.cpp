/*
 * Draws and hit-tests blocks of shapes placed by objects. An object adds its own position to the
 * offset it is given, selects its pen and brush into the current context and lets the block draw
 * its shapes in order. Hit testing takes the same position but needs no context. The block, pen
 * and brush are reached through plain pointers, which must stay valid while the object uses them.
 */
#include "ui/LCGDIObject.h"

#include <algorithm>

#include "ui/LCGDIDC.h"

LCGDIBlock::LCGDIBlock() : LCAPtr() {}

LCGDIVector* LCGDIBlock::GetVector(DWORD index) const
{
    return static_cast<LCGDIVector*>(GetAt(index));
}

void LCGDIBlock::Draw(POINT offset)
{
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i)
        if (LCGDIVector* v = GetVector(i))
            v->Draw(offset);
}

int LCGDIBlock::HitTest(POINT offset, POINT point, DWORD penStyle, int tolerance) const
{
    // Backwards, because Draw goes forwards and later shapes cover earlier ones.
    for (DWORD i = GetCount(); i > 0; --i) {
        const LCGDIVector* v = GetVector(i - 1);
        if (v && v->HitTest(offset, point, penStyle, tolerance))
            return static_cast<int>(i - 1);
    }
    return -1;
}

void LCGDIBlock::GetBoundRect(RECT& r) const
{
    r = {0, 0, 0, 0};
    // Marks that r still holds the zero start value. Merging with it would stretch the union to
    // the point (0, 0) for shapes that lie elsewhere.
    bool first = true;
    const DWORD n = GetCount();
    for (DWORD i = 0; i < n; ++i) {
        const LCGDIVector* v = GetVector(i);
        if (!v)
            continue;
        RECT s;
        v->GetBoundRect(s);
        // Lines keep their drawing direction, so left may exceed right: a line from (30, 40) to
        // (10, 20) counts as (10, 20, 30, 40).
        if (s.left > s.right)
            std::swap(s.left, s.right);
        if (s.top > s.bottom)
            std::swap(s.top, s.bottom);
        if (first) {
            r = s;
            first = false;
        } else {
            r.left = std::min(r.left, s.left);
            r.top = std::min(r.top, s.top);
            r.right = std::max(r.right, s.right);
            r.bottom = std::max(r.bottom, s.bottom);
        }
    }
}

LCGDIVector* LCGDIObject::GetVector(DWORD index) const
{
    return m_pBlock ? m_pBlock->GetVector(index) : nullptr;
}

void LCGDIObject::PaintOffset(POINT offset, const LCGDIPaintCallbacks* callbacks)
{
    LCGDIDC* dc = LCGDIGetCurrentDC();
    // Checked before the style callback, so an object without a block, pen or brush is never
    // offered for styling.
    if (!dc || !m_pBlock || !m_pPen || !m_pBrush)
        return;
    // Work on copies: the pen and brush objects may be shared, and a style change must last for
    // this paint only.
    LCGDIPen pen = *m_pPen;
    LCGDIBrush brush = *m_pBrush;
    if (callbacks && callbacks->style) {
        LCGDIStyleInfo info{this, pen, brush};
        callbacks->style(info);
        pen = info.pen;
        brush = info.brush;
    }
    const LCGDIPen oldPen = dc->SelectObject(pen);
    const LCGDIBrush oldBrush = dc->SelectObject(brush);
    m_pBlock->Draw(POINT{m_nX + offset.x, m_nY + offset.y});
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

bool LCGDIObject::MissesArea(POINT offset, const RECT& area) const
{
    // False means "cannot rule it out", so the object is handed to PaintOffset, which makes its
    // own checks.
    if (!m_pBlock || !m_pPen)
        return false;
    // A square or round end and antialiasing reach at most the pen's width beyond a line's ends.
    // In 64 bits: the positions come from files.
    const long long grow = static_cast<long long>(m_pPen->m_dwWidth) + 2;
    const long long dx = static_cast<long long>(m_nX) + offset.x;
    const long long dy = static_cast<long long>(m_nY) + offset.y;
    const DWORD n = m_pBlock->GetCount();
    for (DWORD i = 0; i < n; ++i) {
        const LCGDIVector* v = m_pBlock->GetVector(i);
        if (!v)
            continue;
        RECT r;
        // One shape of unknown extent, such as a text, is enough to keep the whole object from
        // being culled.
        if (!v->GetDrawnBound(r))
            return false;
        // With pen width 1, grow is 3: a line from (10, 10) to (50, 10) covers 7 to 53 across and
        // 7 to 13 down. The corners may come in either order, hence min and max.
        const long long left = std::min(r.left, r.right) + dx - grow;
        const long long right = std::max(r.left, r.right) + dx + grow;
        const long long top = std::min(r.top, r.bottom) + dy - grow;
        const long long bottom = std::max(r.top, r.bottom) + dy + grow;
        if (left < area.right && right > area.left && top < area.bottom && bottom > area.top)
            return false;
    }
    return true;
}

int LCGDIObject::HitTest(POINT offset, POINT point, int tolerance, DWORD flags) const
{
    if (!m_pBlock)
        return -1;
    // A wide line can be hit anywhere on its stroke: width 5 and tolerance 2 give 2 + 2 = 4.
    if (!(flags & LCGDI_HIT_EXACT) && m_pPen)
        tolerance += static_cast<int>(m_pPen->m_dwWidth >> 1);
    // Style 0 has neither the flat nor the square end bit, so without a pen lines are tested with
    // round ends.
    const DWORD penStyle = m_pPen ? m_pPen->m_dwStyle : 0;
    return m_pBlock->HitTest(POINT{m_nX + offset.x, m_nY + offset.y}, point, penStyle, tolerance);
}
