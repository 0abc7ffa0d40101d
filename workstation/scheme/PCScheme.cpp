/*
 * Gives the scheme model its concrete pens and then loads the scheme file. A static table
 * describes the groups; the constructor turns each row into a group of pens, and only then loads
 * the table, because each object built there takes a pen from a group. The group list holds plain
 * pointers, so this class deletes groups and pens itself, both on destruction and when
 * construction fails.
 */
#include "workstation/scheme/PCScheme.h"

#include <memory>

namespace {

struct PenGroupEntry {
    DWORD width;  // 0 ends the table
    DWORD endCap;
    const COLORREF* colours;
    const char* name;
};

// Each colour list ends at 0, so black cannot be a group colour.
const COLORREF kInColours[] = {RGB(160, 160, 160), RGB(0, 208, 64),  RGB(32, 128, 255), RGB(255, 0, 0),
                               RGB(255, 32, 255),  RGB(176, 0, 176), 0};
const COLORREF kDevColours[] = {RGB(144, 144, 144), RGB(0, 64, 255), RGB(255, 136, 0), RGB(255, 128, 144),
                                RGB(255, 64, 144),  RGB(196, 0, 0),  RGB(128, 0, 128), 0};

// Row order gives the group index, so it must match PCSCHEME_GROUP_IN and PCSCHEME_GROUP_DEV. The
// scheme file stores that index too, so reordering rows would change the pens of saved objects.
const PenGroupEntry kPenGroups[] = {
    {12, PS_ENDCAP_ROUND, kInColours, "IN"},
    {14, PS_ENDCAP_FLAT, kDevColours, "DEV"},
    {0, 0, nullptr, nullptr},
};

}  // namespace

PCScheme::PCScheme(const PCSchemeSegmentList& segments, const std::string& filePath) : PCSchemeBase(segments, filePath)
{
    try {
        for (const PenGroupEntry* e = kPenGroups; e->width != 0; ++e)
            AddPenGroup(e->colours, e->width, e->endCap, e->name);
        LoadSchemeTable();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the groups made
        // so far are released here.
        ReleasePenGroups();
        throw;
    }
}

PCScheme::~PCScheme()
{
    ReleasePenGroups();
}

void PCScheme::ReleasePenGroups()
{
    while (m_PenGroups.GetCount() > 0) {
        // Group 0 is taken each time because removing it moves the next one down.
        LCPenGroup* group = GetPenGroup(0);
        for (DWORD i = 0; i < group->GetCount(); ++i)
            delete group->GetPen(i);
        group->DelElem(0, group->GetCount());
        m_PenGroups.DelElem(0, 1);
        delete group;
    }
}

void PCScheme::AddPenGroup(const COLORREF* colours, DWORD width, DWORD endCap, const char* name)
{
    auto group = std::make_unique<LCPenGroup>(name);
    try {
        for (const COLORREF* c = colours; *c != 0; ++c) {
            auto pen = std::make_unique<LCGDIPen>(PS_GEOMETRIC | PS_SOLID | endCap | PS_JOIN_ROUND, width,
                                                  LCGDIBrush(BS_SOLID, *c, 0));
            // The pen is released only after the group has taken it; if adding throws, the smart
            // pointer still deletes it, and the handler below deletes the pens added earlier.
            group->AddElem(pen.get());
            pen.release();
        }
        m_PenGroups.AddElem(group.get());
    } catch (...) {
        for (DWORD i = 0; i < group->GetCount(); ++i)
            delete group->GetPen(i);
        throw;
    }
    group.release();
}
