// Brush and pen descriptors of the vector drawing model and the picture control: a LOGBRUSH, and a
// LOGBRUSH with the extended pen style word and width.
#pragma once

#include "platform/WinTypes.h"
#include "ui/LCGDIDefs.h"

class LCGDIBrush {
public:
    LCGDIBrush() = default;
    LCGDIBrush(DWORD style, COLORREF colour, DWORD hatch) : m_dwStyle(style), m_clrColor(colour), m_dwHatch(hatch) {}
    virtual ~LCGDIBrush() = default;
    LCGDIBrush(const LCGDIBrush&) = default;
    LCGDIBrush& operator=(const LCGDIBrush&) = default;

    bool operator==(const LCGDIBrush& o) const
    {
        return m_dwStyle == o.m_dwStyle && m_clrColor == o.m_clrColor && m_dwHatch == o.m_dwHatch;
    }

    DWORD m_dwStyle = BS_NULL;
    COLORREF m_clrColor = 0;
    DWORD m_dwHatch = 0;
};

class LCGDIPen {
public:
    LCGDIPen() = default;
    LCGDIPen(DWORD style, DWORD width, const LCGDIBrush& brush) : m_Brush(brush), m_dwStyle(style), m_dwWidth(width) {}
    virtual ~LCGDIPen() = default;
    LCGDIPen(const LCGDIPen&) = default;
    LCGDIPen& operator=(const LCGDIPen&) = default;

    bool operator==(const LCGDIPen& o) const
    {
        return m_Brush == o.m_Brush && m_dwStyle == o.m_dwStyle && m_dwWidth == o.m_dwWidth;
    }

    LCGDIBrush m_Brush;
    DWORD m_dwStyle = PS_NULL;
    DWORD m_dwWidth = 0;
};
