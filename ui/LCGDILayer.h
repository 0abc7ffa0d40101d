// Layers of placed objects and the frame that stacks them: painting (optionally blended at each
// layer's opacity), hit testing from the top down and highlight stepping.
#pragma once

#include "foundation/LCCollectCSE.h"
#include "platform/WinTypes.h"
#include "ui/LCGDIObject.h"

class LCBitmap;
class LCGDIDC;

struct LCGDILayerHit {
    LONG x = 0;
    LONG y = 0;
    int nObject = -1;
    int nVector = -1;
};

struct LCGDIFrameHit : LCGDILayerHit {
    int nLayer = -1;
};

constexpr DWORD LCGDILAYER_HIDDEN = 0x1;

class LCGDILayer : public LCAPtr {
public:
    LCGDILayer();

    LCGDIObject* GetObject(DWORD index) const;
    LCGDIObject* GetHitObject(const LCGDILayerHit& hit) const;
    LCGDIVector* GetHitVector(const LCGDILayerHit& hit) const;

    bool IsHidden() const { return (m_dwFlags & LCGDILAYER_HIDDEN) != 0; }

    virtual void Paint(LCGDIDC& dc, const LCGDIPaintCallbacks* callbacks);
    // Paints the layer on a transparent copy of the target's size and blends it over the target at
    // the layer's opacity; target may be null (the context's size is used).
    virtual void PaintAlpha(LCGDIDC& dc, LCBitmap* target, const LCGDIPaintCallbacks* callbacks);
    // Topmost object hit; a hidden layer gives false and leaves the record as it was.
    virtual bool HitTest(POINT point, LCGDILayerHit& out, int tolerance, DWORD flags) const;
    // Counts every running highlight down; true when any was running.
    bool StepBlink();

    DWORD m_dwFlags = 0;
    LONG m_nOriginX = 0;
    LONG m_nOriginY = 0;
    BYTE m_bOpacity = 255;
};

class LCGDIFrame : public LCAPtr {
public:
    LCGDIFrame();

    LCGDILayer* GetLayer(DWORD index) const;

    virtual void Paint(LCGDIDC& dc, const LCGDIPaintCallbacks* callbacks);
    virtual void PaintAlpha(LCGDIDC& dc, LCBitmap* target, const LCGDIPaintCallbacks* callbacks);
    // Paints scrolled by (dx, dy): the layer origins are shifted back afterwards.
    virtual void PaintAlphaAt(LCGDIDC& dc, LCBitmap* target, int dx, int dy, const LCGDIPaintCallbacks* callbacks);
    // Tests the layers from the last to the first; the first hit names its layer.
    virtual bool HitTest(POINT point, LCGDIFrameHit& out, int tolerance, DWORD flags) const;
    void OffsetLayers(int dx, int dy);
    bool StepBlink();
};
