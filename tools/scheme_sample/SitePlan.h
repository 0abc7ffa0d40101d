// The sample site: the scheme object of every sample segment (its position, lines and pen group) and
// the site plan drawn under them, both laid out on one set of coordinates.
#pragma once

#include <vector>

#include <QImage>

#include "platform/WinTypes.h"

constexpr int kSiteWidth = 2560;
constexpr int kSiteHeight = 1600;

struct SiteObject {
    const char* name;  // the segment's name (CP1251)
    int group;         // 0 "IN", 1 "DEV"
    LONG x;
    LONG y;
    std::vector<RECT> lines;  // relative to (x, y)
};

const std::vector<SiteObject>& SiteObjects();

// The plan: ground, the fence along the segments' lines, the gate, buildings, roads and captions,
// in a few flat colours (no smoothing), so that it keeps to a small palette.
QImage DrawSitePlan();
