/*
 * Holds the drawing side of the scheme model: the segment objects with their lines, the pen
 * lookups and the colour legend. The constructor sets up the layers, the state pens and the legend
 * but leaves the segment layer empty until the table is loaded. Lines are reached through an
 * object's block, while separate owning arrays decide when objects, blocks and lines are deleted,
 * so each edit has to keep both sides in step. An object's state and group are not stored apart:
 * they follow from which pen it points to.
 */
#include "workstation/scheme/PCSchemeBase.h"

#include <memory>

#include "foundation/LCCompressorSHC.h"
#include "foundation/LCFileName.h"
#include "platform/SystemMetrics.h"
#include "ui/LCGDIDC.h"

namespace {

struct StateRow {
    COLORREF colour;
    const char* caption;
};

// The row index ties a state's pen, legend line and caption together: row 3 gives m_StatePens[3],
// the fourth legend line and LegendText(4). Add or move a state as a whole row, and keep
// PCSCHEME_STATE_COUNT equal to the number of rows.
const StateRow kStates[PCSCHEME_STATE_COUNT] = {
    {RGB(144, 144, 144), "Неопределено (серый)"},
    {RGB(0, 192, 0), "Снят с охраны (зелёный)"},
    {RGB(0, 64, 255), "Норма (синий)"},
    {RGB(255, 0, 0), "Тревога (красный)"},
    {RGB(255, 32, 255), "Неисправность - замыкание (светло-фиолетовый)"},
    {RGB(176, 0, 176), "Неисправность - обрыв (тёмно-фиолетовый)"},
    {RGB(255, 136, 0), "Тревога - вскрытие корпуса (оранжевый)"},
    {RGB(255, 128, 144), "Тревога - потеря связи (розовый)"},
};

const char* const kLegendTitle = "Цветовые обозначения состояний участков:";
constexpr DWORD kStatePenStyle = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND;
constexpr DWORD kStatePenWidth = 9;

}  // namespace

PCSchemeBase::PCSchemeBase(const PCSchemeSegmentList& segments, const std::string& filePath)
    : m_CompressorID(LCCompressorSHC::ClassID),
      m_Segments(segments),
      m_strFilePath(filePath.empty() ? SchemeFilePath() : filePath)
{
    // The legend lines get the same opacity as the segments so that a colour blends alike in both;
    // the captions are fully opaque.
    m_SegmentLayer.m_bOpacity = PCSCHEME_SEGMENT_OPACITY;
    m_LegendLineLayer.m_bOpacity = PCSCHEME_SEGMENT_OPACITY;
    m_LegendLineLayer.m_nOriginX = PCSCHEME_LEGEND_LINES_X;
    m_LegendLineLayer.m_nOriginY = PCSCHEME_LEGEND_LINES_Y;
    m_LegendTextLayer.m_bOpacity = 255;
    for (LCCollect* c : {static_cast<LCCollect*>(&m_SegmentLayer), static_cast<LCCollect*>(&m_SchemeFrame),
                         static_cast<LCCollect*>(&m_LegendFrame), static_cast<LCCollect*>(&m_LegendTextLayer),
                         static_cast<LCCollect*>(&m_LegendLineLayer)})
        c->SetErrMode(TRUE, TRUE);

    for (DWORD i = 0; i < PCSCHEME_STATE_COUNT; ++i)
        m_StatePens[i] = LCGDIPen(kStatePenStyle, kStatePenWidth, LCGDIBrush(BS_SOLID, kStates[i].colour, 0));
    m_SchemeFrame.AddElem(&m_SegmentLayer);
    BuildLegend();
}

PCSchemeBase::~PCSchemeBase() = default;

// Fills the two legend layers from member arrays, one line per state and one text more for the
// title. The blocks, objects and layers are given addresses of these members, so the arrays must
// stay in place as long as the legend is drawn.
void PCSchemeBase::BuildLegend()
{
    for (DWORD i = 0; i < PCSCHEME_STATE_COUNT; ++i) {
        m_LegendLines[i] = LCGDILine(0, 0, PCSCHEME_LEGEND_LINE_LENGTH, 0);
        m_LegendLineBlocks[i].AddElem(&m_LegendLines[i]);
        LCGDIObject& o = m_LegendLineObjects[i];
        o.m_nX = 0;
        // This position is relative to the line layer's origin. State 2 has y = 15 * 2 = 30, which
        // with the origin of 26 puts it at 56.
        o.m_nY = PCSCHEME_LEGEND_ROW * static_cast<LONG>(i);
        o.m_pBlock = &m_LegendLineBlocks[i];
        o.m_pBrush = &m_NullBrush;
        o.m_pPen = &m_StatePens[i];
        m_LegendLineLayer.AddElem(&o);
    }

    // The title stands centred on a button-face band across the whole picture.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const LCGDIPen facePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1, LCGDIBrush(BS_SOLID, face, 0));
    const LCGDIBrush faceBrush(BS_SOLID, face, 0);
    m_LegendTexts[0].Set(kLegendTitle, LCGDITEXT_HANCHOR_FULLWIDTH | LCGDITEXT_VANCHOR_BASELINE, DT_CENTER,
                         RGB(32, 32, 32), face, &facePen, &faceBrush);
    for (DWORD i = 0; i < PCSCHEME_STATE_COUNT; ++i)
        m_LegendTexts[i + 1].Set(kStates[i].caption, LCGDITEXT_VANCHOR_CENTER, 0, RGB(0, 0, 0), RGB(240, 240, 96),
                                 nullptr, nullptr);
    for (DWORD i = 0; i <= PCSCHEME_STATE_COUNT; ++i) {
        m_LegendTextBlocks[i].AddElem(&m_LegendTexts[i]);
        LCGDIObject& o = m_LegendTextObjects[i];
        o.m_nX = PCSCHEME_LEGEND_TEXT_X;
        // The text layer is given no origin here, so the offset of 26 is added by hand. The
        // caption of state 2 is text 3: 26 + 15 * (3 - 1) = 56, level with its line.
        o.m_nY = i == 0 ? PCSCHEME_LEGEND_TITLE_Y
                        : PCSCHEME_LEGEND_LINES_Y + PCSCHEME_LEGEND_ROW * static_cast<LONG>(i - 1);
        o.m_pBlock = &m_LegendTextBlocks[i];
        o.m_pBrush = &m_NullBrush;
        o.m_pPen = &m_StatePens[0];
        m_LegendTextLayer.AddElem(&o);
    }
    m_LegendFrame.AddElem(&m_LegendLineLayer);
    m_LegendFrame.AddElem(&m_LegendTextLayer);
}

// The title takes index 0, so captions are shifted by one; an index above 8 gives an empty text
// instead of reading past the table.
const char* PCSchemeBase::LegendText(DWORD index)
{
    if (index == 0)
        return kLegendTitle;
    return index <= PCSCHEME_STATE_COUNT ? kStates[index - 1].caption : "";
}

std::string PCSchemeBase::SchemeFilePath()
{
    std::string folder;
    LGFGetAppPath(folder);
    LCFileName name;
    name.SetFromResource(folder, IDS_SCHEME_FILE);
    name.Normalize();
    return name.GetPath();
}

void PCSchemeBase::Draw(LCGDIDC& dc, LCBitmap* target, int scrollX, int scrollY, const LCGDIPaintCallbacks* callbacks)
{
    m_SchemeFrame.PaintAlphaAt(dc, target, scrollX, scrollY, callbacks);
}

// Searches group by group and stops at the first match. The position pointer may be null when only
// the group matters, as when saving.
int PCSchemeBase::FindPen(const LCGDIPen* pen, int* position) const
{
    const DWORD groups = m_PenGroups.GetCount();
    for (DWORD g = 0; g < groups; ++g) {
        const DWORD at = GetPenGroup(g)->FindElem(pen);
        if (at != LCCOLL_NOT_FOUND) {
            if (position)
                *position = static_cast<int>(at);
            return static_cast<int>(g);
        }
    }
    if (position)
        *position = -1;
    return -1;
}

// A pen of no group gives group -1, which GetGroupPen turns into an index beyond every group, so
// the failure shows as a bound error and not as a wrong pen.
LCGDIPen* PCSchemeBase::GetPenOfSameGroup(const LCGDIPen* pen, int position) const
{
    return GetGroupPen(position, FindPen(pen, nullptr));
}

// The position comes first and the group second; both are plain ints, so the compiler does not
// notice swapped arguments.
LCGDIPen* PCSchemeBase::GetGroupPen(int position, int group) const
{
    // Negative values become indexes beyond every count: the collections' bound errors.
    return GetPenGroup(static_cast<DWORD>(group))->GetPen(static_cast<DWORD>(position));
}

// m_Objects and m_Blocks own the new pair, while the layer receives the object for drawing. The
// object's index is its place in the layer, so objects must be added in segment order. The caller
// still has to set the brush and the pen.
LCGDIObject* PCSchemeBase::AddSegmentObject()
{
    auto object = std::make_unique<LCGDIObject>();
    auto block = std::make_unique<LCGDIBlock>();
    LCGDIObject* o = object.get();
    m_Objects.AddElem(object.release());
    o->m_pBlock = block.get();
    m_Blocks.AddElem(block.release());
    m_SegmentLayer.AddElem(o);
    return o;
}

void PCSchemeBase::InsertLine(DWORD object, DWORD position, LONG x1, LONG y1, LONG x2, LONG y2)
{
    LCGDIBlock* block = GetObject(object)->m_pBlock;
    // A position equal to the count is valid and appends the line. Only a greater one goes to
    // CheckIndex, which is called for the bound error it raises.
    if (position > block->GetCount())
        block->CheckIndex(position);
    auto line = std::make_unique<LCGDILine>(x1, y1, x2, y2);
    // InsElem takes the address of the element to store, so the line is first converted to the
    // pointer type that the block holds.
    LCGDIVector* shape = line.get();
    block->InsElem(position, &shape, 1);
    try {
        m_Lines.AddElem(line.get());
    } catch (...) {
        // Without this step the block would keep a pointer to the line that the smart pointer
        // deletes as the exception leaves.
        block->DelElem(position, 1);
        throw;
    }
    line.release();
}

void PCSchemeBase::AppendLine(DWORD object, LONG x1, LONG y1, LONG x2, LONG y2)
{
    InsertLine(object, GetObject(object)->m_pBlock->GetCount(), x1, y1, x2, y2);
}

void PCSchemeBase::DeleteLine(DWORD object, DWORD line)
{
    LCGDIBlock* block = GetObject(object)->m_pBlock;
    // The pointer is fetched before the block forgets it, because it is needed to find the line in
    // m_Lines. Removal there deletes the line, so it comes last. A line that m_Lines does not hold
    // is only taken out of the block.
    LCGDIVector* v = block->GetVector(line);
    block->DelElem(line, 1);
    const DWORD at = m_Lines.FindElem(v);
    if (at != LCCOLL_NOT_FOUND)
        m_Lines.DelElem(at, 1);
}
