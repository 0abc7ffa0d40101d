// Scheme model: pen groups, pens by group position, the legend's geometry and the lines of objects.
#include <gtest/gtest.h>

#include "foundation/LCCompressorSHC.h"
#include "foundation/LCExceptions.h"
#include "tests/workstation/scheme/SchemeTestKit.h"

namespace {

// Checks what a PCScheme builds by itself, namely pen groups, state pens, legend and one object
// per segment, and then the calls that change its lines. Each test makes its own scheme from
// m_segments; as there is no file at m_path, the load fails and leaves two empty objects to work
// on. Objects refer to their pens, brushes and blocks by pointer into lists held by the scheme, so
// many checks compare addresses instead of values.
constexpr DWORD kPenBase = PS_GEOMETRIC | PS_SOLID | PS_JOIN_ROUND;

class SchemeModelTest : public SchemeTest {
protected:
    // No scheme file: one empty object per segment.
    PCSchemeSegmentNames m_segments{{"A", "B"}};
};

// The order of the colours matters as much as their values, since pens are picked by position.
// Position 3 is RGB(255, 0, 0) in "IN" but RGB(255, 128, 144) in "DEV", so an inserted or swapped
// pen would give objects the wrong colour.
TEST_F(SchemeModelTest, PenGroupsAsTabled)
{
    PCScheme scheme(m_segments, m_path);
    ASSERT_EQ(scheme.m_PenGroups.GetCount(), 2u);
    struct Group {
        const char* name;
        DWORD width;
        DWORD cap;
        std::vector<COLORREF> colours;
    };
    const Group groups[] = {
        {"IN", 12, PS_ENDCAP_ROUND,
         {RGB(160, 160, 160), RGB(0, 208, 64), RGB(32, 128, 255), RGB(255, 0, 0), RGB(255, 32, 255),
          RGB(176, 0, 176)}},
        {"DEV", 14, PS_ENDCAP_FLAT,
         {RGB(144, 144, 144), RGB(0, 64, 255), RGB(255, 136, 0), RGB(255, 128, 144), RGB(255, 64, 144),
          RGB(196, 0, 0), RGB(128, 0, 128)}},
    };
    for (DWORD g = 0; g < 2; ++g) {
        const LCPenGroup* group = scheme.GetPenGroup(g);
        EXPECT_STREQ(group->GetName(), groups[g].name);
        // Has to stop the test on a mismatch, because the loop indexes the expected colours by the
        // count of the group.
        ASSERT_EQ(group->GetCount(), groups[g].colours.size()) << groups[g].name;
        for (DWORD p = 0; p < group->GetCount(); ++p) {
            const LCGDIPen* pen = group->GetPen(p);
            // PS_ENDCAP_ROUND is 0, so for "IN" the style equals kPenBase; only "DEV" adds a bit
            // for its flat ends.
            EXPECT_EQ(pen->m_dwStyle, kPenBase | groups[g].cap) << groups[g].name << " " << p;
            EXPECT_EQ(pen->m_dwWidth, groups[g].width);
            EXPECT_EQ(pen->m_Brush, LCGDIBrush(BS_SOLID, groups[g].colours[p], 0)) << groups[g].name << " " << p;
        }
    }
    EXPECT_TRUE(scheme.m_CompressorID == LCCompressorSHC::ClassID);
}

// FindPen returns the group index and writes the position through its pointer; GetPenOfSameGroup
// uses the group of one pen to pick another. Together they let a caller change the state of an
// object without knowing its group.
TEST_F(SchemeModelTest, PensByGroupPosition)
{
    PCScheme scheme(m_segments, m_path);
    const LCGDIPen* dev6 = scheme.GetGroupPen(6, PCSCHEME_GROUP_DEV);
    // A value that is neither a position in a group nor the -1 for "not found", so the checks show
    // that FindPen really wrote it.
    int position = 99;
    EXPECT_EQ(scheme.FindPen(dev6, &position), 1);
    EXPECT_EQ(position, 6);
    // The state pens belong to the scheme but to no group, so both the result and the position
    // become -1.
    EXPECT_EQ(scheme.FindPen(&scheme.m_StatePens[3], &position), -1);
    EXPECT_EQ(position, -1);
    // The position pointer may be null when only the group is wanted, and a null pen is simply not
    // found.
    EXPECT_EQ(scheme.FindPen(nullptr, nullptr), -1);

    // The same colour in another group is another pen: identity counts, not the description.
    EXPECT_EQ(PenColour(scheme.GetGroupPen(3, PCSCHEME_GROUP_IN)), RGB(255, 0, 0));
    LCGDIPen copy = *scheme.GetGroupPen(3, PCSCHEME_GROUP_IN);
    EXPECT_EQ(scheme.FindPen(&copy, nullptr), -1);

    const LCGDIPen* in0 = scheme.GetGroupPen(0, PCSCHEME_GROUP_IN);
    // The group comes from in0 and the position from the argument, so this is the third pen of
    // "IN".
    EXPECT_EQ(PenColour(scheme.GetPenOfSameGroup(in0, 2)), RGB(32, 128, 255));
    EXPECT_EQ(scheme.GetPenOfSameGroup(dev6, 0), scheme.GetGroupPen(0, PCSCHEME_GROUP_DEV));

    // Out of range: the collections' bound error, whatever the sign.
    EXPECT_TRUE(ThrowsBound([&] { scheme.GetPenOfSameGroup(in0, 6); }));  // "IN" has six pens
    EXPECT_TRUE(ThrowsBound([&] { scheme.GetPenOfSameGroup(in0, -1); }));
    // A pen outside the groups gives no group to choose from, and this ends in the same bound
    // error as a bad position.
    EXPECT_TRUE(ThrowsBound([&] { scheme.GetPenOfSameGroup(&scheme.m_StatePens[0], 0); }));
    EXPECT_TRUE(ThrowsBound([&] { scheme.GetGroupPen(0, 2); }));
    // "DEV" has seven pens, at positions 0 to 6, so 7 is the first one out of range.
    EXPECT_TRUE(ThrowsBound([&] { scheme.GetGroupPen(7, PCSCHEME_GROUP_DEV); }));
}

TEST_F(SchemeModelTest, LegendGeometry)
{
    PCScheme scheme(m_segments, m_path);
    ASSERT_EQ(scheme.m_LegendFrame.GetCount(), 2u);
    EXPECT_EQ(scheme.m_LegendFrame.GetLayer(0), &scheme.m_LegendLineLayer);
    EXPECT_EQ(scheme.m_LegendFrame.GetLayer(1), &scheme.m_LegendTextLayer);
    // The same opacity as the segment layer, so a state colour looks alike in the legend and in
    // the scheme over an equal background. The text is drawn opaque.
    EXPECT_EQ(scheme.m_LegendLineLayer.m_bOpacity, 168);
    EXPECT_EQ(scheme.m_LegendTextLayer.m_bOpacity, 255);
    EXPECT_EQ(scheme.m_LegendTextLayer.m_nOriginX, 0);
    EXPECT_EQ(scheme.m_LegendTextLayer.m_nOriginY, 0);

    const char* const captions[] = {
        "Неопределено (серый)",
        "Снят с охраны (зелёный)",
        "Норма (синий)",
        "Тревога (красный)",
        "Неисправность - замыкание (светло-фиолетовый)",
        "Неисправность - обрыв (тёмно-фиолетовый)",
        "Тревога - вскрытие корпуса (оранжевый)",
        "Тревога - потеря связи (розовый)",
    };
    // Not copied from the pen groups: the second colour here is RGB(0, 192, 0), while "IN" uses
    // RGB(0, 208, 64) at that position. The legend therefore has pens of its own in m_StatePens.
    const COLORREF colours[] = {RGB(144, 144, 144), RGB(0, 192, 0),   RGB(0, 64, 255),   RGB(255, 0, 0),
                                RGB(255, 32, 255),  RGB(176, 0, 176), RGB(255, 136, 0), RGB(255, 128, 144)};
    ASSERT_EQ(scheme.m_LegendLineLayer.GetCount(), 8u);
    // One more than the lines, because the title is text object 0. The caption of row i is
    // therefore object i + 1.
    ASSERT_EQ(scheme.m_LegendTextLayer.GetCount(), 9u);
    for (DWORD i = 0; i < 8; ++i) {
        const LCGDIPen& pen = scheme.m_StatePens[i];
        EXPECT_EQ(pen, LCGDIPen(kPenBase | PS_ENDCAP_ROUND, 9, LCGDIBrush(BS_SOLID, colours[i], 0))) << i;
        // Row i's line, drawn through the layer's offset, runs from (8, 26 + 15 i) to (38, 26 + 15 i).
        const LCGDIObject* line = scheme.m_LegendLineLayer.GetObject(i);
        // An address check: the line uses the very pen in m_StatePens, not an equal copy.
        EXPECT_EQ(line->m_pPen, &pen);
        EXPECT_EQ(line->m_pBrush, &scheme.m_NullBrush);
        const RECT* r = line->GetVector(0)->GetRect();
        // A drawn position is the sum of layer origin, object position and line coordinate. The
        // text layer has origin 0, so its object positions can be compared with y directly. For
        // row 4 both give 26 + 15 * 4 = 86.
        const LONG y = scheme.m_LegendLineLayer.m_nOriginY + line->m_nY + r->top;
        EXPECT_EQ(scheme.m_LegendLineLayer.m_nOriginX + line->m_nX + r->left, 8);
        EXPECT_EQ(scheme.m_LegendLineLayer.m_nOriginX + line->m_nX + r->right, 38);
        EXPECT_EQ(y, 26 + 15 * static_cast<LONG>(i));
        EXPECT_EQ(r->bottom, r->top);
        // The caption stands beside it, its left edge at 47, centred on the line's y.
        const LCGDIObject* text = scheme.m_LegendTextLayer.GetObject(i + 1);
        EXPECT_EQ(text->m_nX, 47);
        EXPECT_EQ(text->m_nY, y);
        const auto* caption = static_cast<const LCGDIText*>(text->GetVector(0));
        EXPECT_EQ(caption->m_strText, captions[i]);
        EXPECT_EQ(caption->m_dwAnchor, 0x20u);
        EXPECT_EQ(caption->m_dwFormat, 0u);
        EXPECT_EQ(caption->m_clrText, RGB(0, 0, 0));
        EXPECT_EQ(caption->m_bHasPen, 0);
        EXPECT_EQ(caption->m_bHasBrush, 0);
    }
    // The fifth caption is drawn at y 86.
    EXPECT_EQ(scheme.m_LegendTextLayer.GetObject(5)->m_nY, 86);

    const LCGDIObject* title = scheme.m_LegendTextLayer.GetObject(0);
    EXPECT_EQ(title->m_nX, 47);
    EXPECT_EQ(title->m_nY, 11);
    const auto* text = static_cast<const LCGDIText*>(title->GetVector(0));
    EXPECT_EQ(text->m_strText, "Цветовые обозначения состояний участков:");
    EXPECT_EQ(text->m_dwAnchor, 0x33u);
    EXPECT_EQ(text->m_dwFormat, 1u);
    EXPECT_EQ(text->m_clrText, RGB(32, 32, 32));
    // Background, pen and brush of the title share one colour, so its box does not stand out on a
    // panel of that colour.
    const COLORREF face = RGB(240, 240, 240);
    EXPECT_EQ(text->m_clrBk, face);
    EXPECT_EQ(text->m_Pen, LCGDIPen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1, LCGDIBrush(BS_SOLID, face, 0)));
    EXPECT_EQ(text->m_Brush, LCGDIBrush(BS_SOLID, face, 0));
}

TEST_F(SchemeModelTest, ObjectsAndLayers)
{
    PCScheme scheme(m_segments, m_path);
    EXPECT_EQ(scheme.m_SchemeFrame.GetCount(), 1u);
    EXPECT_EQ(scheme.m_SchemeFrame.GetLayer(0), &scheme.m_SegmentLayer);
    EXPECT_EQ(scheme.m_SegmentLayer.m_bOpacity, 168);
    EXPECT_FALSE(scheme.m_SegmentLayer.IsHidden());
    EXPECT_EQ(scheme.m_SegmentLayer.GetErrMode(), 3u);
    ASSERT_EQ(scheme.GetObjectCount(), 2u);
    for (DWORD i = 0; i < 2; ++i) {
        const LCGDIObject* o = scheme.GetObject(i);
        // The layer, m_Objects and m_Blocks run in parallel: index i means the same segment in all
        // three.
        EXPECT_EQ(o, scheme.m_Objects.Get(i));
        EXPECT_EQ(o->m_pBlock, scheme.m_Blocks.Get(i));
        EXPECT_EQ(o->m_pBrush, &scheme.m_NullBrush);
        EXPECT_EQ(o->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_IN));
        EXPECT_EQ(o->m_dwHighlight, 0u);
        EXPECT_EQ(o->m_dwHighlightCount, 0u);
    }
    EXPECT_EQ(scheme.m_NullBrush, LCGDIBrush(BS_NULL, 0, 0));
}

// Each line is held twice, in the block of its object at its drawing position and in m_Lines in
// order of creation. Inserting and deleting must keep both in step.
TEST_F(SchemeModelTest, InsertAppendAndDeleteLines)
{
    PCScheme scheme(m_segments, m_path);
    scheme.AppendLine(1, 0, 0, 10, 0);
    scheme.InsertLine(1, 0, 5, 5, 6, 6);  // before the existing one in the block, last in the list
    const LCGDIBlock* block = scheme.GetObject(1)->m_pBlock;
    ASSERT_EQ(block->GetCount(), 2u);
    EXPECT_EQ(block->GetVector(0)->GetRect()->left, 5);
    EXPECT_EQ(block->GetVector(1)->GetRect()->right, 10);
    ASSERT_EQ(scheme.m_Lines.GetCount(), 2u);
    EXPECT_EQ(scheme.m_Lines.Get(1), block->GetVector(0));

    // The block holds two lines, so position 3 would leave a gap.
    EXPECT_TRUE(ThrowsBound([&] { scheme.InsertLine(1, 3, 0, 0, 1, 1); }));
    EXPECT_TRUE(ThrowsBound([&] { scheme.AppendLine(2, 0, 0, 1, 1); }));
    EXPECT_TRUE(ThrowsBound([&] { scheme.DeleteLine(0, 0); }));
    // Still 2, so the bounds must be checked before a line is added to the list, or be undone
    // after the error.
    EXPECT_EQ(scheme.m_Lines.GetCount(), 2u);  // nothing made or lost by the failures

    // Deletes from the end, so that the line at index 0 keeps its index for the next call.
    scheme.DeleteLine(1, 1);
    EXPECT_EQ(scheme.m_Lines.GetCount(), 1u);
    scheme.DeleteLine(1, 0);
    EXPECT_EQ(block->GetCount(), 0u);
    EXPECT_EQ(scheme.m_Lines.GetCount(), 0u);
    // The object without lines stays in the layer and is still counted.
    EXPECT_EQ(scheme.GetObjectCount(), 2u);
    EXPECT_EQ(scheme.GetObject(1)->m_pBlock, block);
}

// StepBlink lowers the count of a highlighted object by one and clears m_dwHighlight when the
// count reaches 0. It returns true for that last step too, so a caller that repaints on true also
// draws the object once in its normal look. With 2 to start from, the third call is the first to
// return false.
TEST_F(SchemeModelTest, HighlightStepsThroughTheFrame)
{
    PCScheme scheme(m_segments, m_path);
    LCGDIObject* o = scheme.GetObject(0);
    o->m_dwHighlight = o->m_dwHighlightCount = 2;
    EXPECT_TRUE(scheme.m_SchemeFrame.StepBlink());
    EXPECT_EQ(o->m_dwHighlightCount, 1u);
    EXPECT_EQ(o->m_dwHighlight, 2u);
    EXPECT_TRUE(scheme.m_SchemeFrame.StepBlink());
    EXPECT_EQ(o->m_dwHighlight, 0u);
    EXPECT_FALSE(scheme.m_SchemeFrame.StepBlink());
}

}  // namespace
