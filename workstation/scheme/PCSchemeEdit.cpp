/*
 * Provides the editing steps on the scheme's lines: working out a new line from the last one,
 * moving, copying and deleting lines, and changing an object's pen group. The functions keep no
 * state and work directly on the model passed in. Indexes are checked here first, so a bad one is
 * skipped or reported by the return value instead of raising the model's bound error. Adding and
 * deleting go through the model's own methods, which keep blocks and owned lines in step. Saving
 * is left to the caller.
 */
#include "workstation/scheme/PCSchemeEdit.h"

#include <cmath>

namespace {

// Only the low two bits count: 0 runs towards greater x, 1 greater y, 2 smaller y and 3 smaller x.
PCSchemeLine Run(LONG x, LONG y, LONG m, int direction)
{
    switch (direction & 3) {
    case 1: return {x, y, x, y + m};
    case 2: return {x, y, x, y - m};
    case 3: return {x, y, x - m, y};
    default: return {x, y, x + m, y};
    }
}

PCSchemeLine Moved(const PCSchemeLine& l, LONG dx, LONG dy)
{
    return {l.x1 + dx, l.y1 + dy, l.x2 + dx, l.y2 + dy};
}

PCSchemeLine Parallel(const PCSchemeLine& l, LONG m, bool rightCtrlOnly)
{
    const LONG dx = l.x2 - l.x1;
    const LONG dy = l.y2 - l.y1;
    // Vertical, zero-length and horizontal lines are handled first, because the general case
    // divides by both dx and dy.
    if (dx == 0 && dy != 0)
        return Moved(l, rightCtrlOnly ? m : -m, 0);
    if (dx == 0 && dy == 0)
        return rightCtrlOnly ? Moved(l, m, 0) : Moved(l, 0, m);
    if (dy == 0)
        return Moved(l, 0, rightCtrlOnly ? m : -m);
    const double fx = static_cast<double>(dx);
    const double fy = static_cast<double>(dy);
    const double mm = static_cast<double>(m) * m;
    // Splits the distance m into x and y parts at right angles to the line, cutting off fractions.
    // For dx = 30, dy = 40 and m = 11, e is 8 (from 8.8) and f is 6 (from 6.6).
    const LONG e = static_cast<LONG>(std::sqrt(mm / (fx * fx / (fy * fy) + 1)));
    const LONG f = static_cast<LONG>(std::sqrt(mm / (fy * fy / (fx * fx) + 1)));
    // The squares above lose the signs, so the slope's direction is restored here. In that example
    // the signs agree, and the line moves by (8, -6) or, for the other side, by (-8, 6).
    const bool sameSign = (dx > 0) == (dy > 0);
    if (sameSign)
        return rightCtrlOnly ? Moved(l, e, -f) : Moved(l, -e, f);
    return rightCtrlOnly ? Moved(l, e, f) : Moved(l, -e, -f);
}

LCGDILine* LineOf(const PCSchemeBase& scheme, DWORD object, DWORD line)
{
    if (object >= scheme.GetObjectCount())
        return nullptr;
    const LCGDIObject* o = scheme.GetObject(object);
    if (!o || !o->m_pBlock || line >= o->m_pBlock->GetCount())
        return nullptr;
    // A vector of another kind gives null, so callers treat it like a missing line.
    return dynamic_cast<LCGDILine*>(o->m_pBlock->GetVector(line));
}

}  // namespace

// Only computes coordinates; the caller adds the line. Without a last line, right is ignored and
// the run begins at start. Otherwise right chooses between continuing from the last end point (0),
// a copy shifted diagonally (2) and a parallel line (1 or 3).
PCSchemeLine PCSchemeNewLine(const PCSchemeLine* last, POINT start, LONG length, int left, int right)
{
    if (!last)
        return Run(start.x, start.y, length, left);
    switch (right & 3) {
    case 0: return Run(last->x2, last->y2, length, left);
    case 2: return Moved(*last, length, length);
    case 1: return Parallel(*last, length, true);
    default: return Parallel(*last, length, false);
    }
}

DWORD PCSchemeLineCount(const PCSchemeBase& scheme, DWORD object)
{
    if (object >= scheme.GetObjectCount())
        return 0;
    const LCGDIObject* o = scheme.GetObject(object);
    return o && o->m_pBlock ? o->m_pBlock->GetCount() : 0;
}

bool PCSchemeGetLine(const PCSchemeBase& scheme, DWORD object, DWORD line, PCSchemeLine& out)
{
    const LCGDILine* l = LineOf(scheme, object, line);
    if (!l)
        return false;
    out = {l->m_Rect.left, l->m_Rect.top, l->m_Rect.right, l->m_Rect.bottom};
    return true;
}

void PCSchemeStepLines(PCSchemeBase& scheme, DWORD object, const std::vector<DWORD>& selected, int mode, LONG dx, LONG dy)
{
    const size_t k = selected.empty() ? 0 : selected.size() - 1;
    for (size_t i = 0; i < selected.size(); ++i) {
        LCGDILine* l = LineOf(scheme, object, selected[i]);
        if (!l)
            continue;
        // In joints mode the outer ends of the selected chain stay put: of three lines, the first
        // moves only its end, the second both ends, the third only its beginning. A single
        // selected line does not move. Order in the selection counts, not the line index.
        const bool begin = mode == PCSCHEME_STEP_BEGIN || mode == PCSCHEME_STEP_WHOLE || (mode == PCSCHEME_STEP_JOINTS && i != 0);
        const bool end = mode == PCSCHEME_STEP_END || mode == PCSCHEME_STEP_WHOLE || (mode == PCSCHEME_STEP_JOINTS && i != k);
        if (begin) {
            l->m_Rect.left += dx;
            l->m_Rect.top += dy;
        }
        if (end) {
            l->m_Rect.right += dx;
            l->m_Rect.bottom += dy;
        }
    }
}

DWORD PCSchemeDeleteLines(PCSchemeBase& scheme, DWORD object, const std::vector<DWORD>& selected)
{
    DWORD deleted = 0;
    for (DWORD line : selected) {
        if (line < deleted || line - deleted >= PCSchemeLineCount(scheme, object))
            continue;
        scheme.DeleteLine(object, line - deleted);
        ++deleted;
    }
    return deleted;
}

DWORD PCSchemeCopyLines(PCSchemeBase& scheme, DWORD source, DWORD target)
{
    // The count is taken before anything is added, so copying an object onto itself ends after its
    // original lines.
    const DWORD count = PCSchemeLineCount(scheme, source);
    if (target >= scheme.GetObjectCount() || source >= scheme.GetObjectCount())
        return 0;
    for (DWORD k = 0; k < count; ++k) {
        PCSchemeLine l;
        if (PCSchemeGetLine(scheme, source, k, l))
            scheme.AppendLine(target, l.x1 + 10, l.y1, l.x2 + 10, l.y2);
    }
    return count;
}

// Keeps the state shown by carrying the pen's position over to the new group. A pen of no group
// starts at position 0. Position 6 moved to a group of six pens becomes 5.
bool PCSchemeSetPenGroup(PCSchemeBase& scheme, DWORD object, DWORD group)
{
    if (object >= scheme.GetObjectCount() || group >= scheme.m_PenGroups.GetCount())
        return false;
    LCGDIObject* o = scheme.GetObject(object);
    LCPenGroup* g = scheme.GetPenGroup(group);
    if (!o || !g || g->GetCount() == 0)
        return false;
    int position = 0;
    if (scheme.FindPen(o->m_pPen, &position) < 0 || position < 0)
        position = 0;
    // A shorter group gives its last pen rather than failing.
    if (static_cast<DWORD>(position) >= g->GetCount())
        position = static_cast<int>(g->GetCount()) - 1;
    o->m_pPen = scheme.GetGroupPen(position, static_cast<int>(group));
    return true;
}
