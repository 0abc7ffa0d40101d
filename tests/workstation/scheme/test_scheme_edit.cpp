// The scheme editor's changes of the model: the new line of "Add" under the modifier keys, stepping
// in its four modes, deleting, copying and changing the pen group.
#include <gtest/gtest.h>

#include "tests/workstation/scheme/SchemeTestKit.h"
#include "workstation/scheme/PCSchemeEdit.h"

static std::ostream& operator<<(std::ostream& os, const PCSchemeLine& l)
{
    return os << "(" << l.x1 << ", " << l.y1 << ") - (" << l.x2 << ", " << l.y2 << ")";
}

namespace {

class SchemeEditTest : public SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        m_names.m_Names = {"A", "B", "C"};
        m_scheme = std::make_unique<PCScheme>(m_names, m_path);
    }
    void TearDown() override
    {
        m_scheme.reset();
        SchemeTest::TearDown();
    }
    std::vector<PCSchemeLine> Lines(DWORD object)
    {
        std::vector<PCSchemeLine> out;
        for (DWORD i = 0; i < PCSchemeLineCount(*m_scheme, object); ++i) {
            PCSchemeLine l;
            EXPECT_TRUE(PCSchemeGetLine(*m_scheme, object, i, l));
            out.push_back(l);
        }
        return out;
    }
    void Put(DWORD object, const std::vector<PCSchemeLine>& lines)
    {
        for (const PCSchemeLine& l : lines)
            m_scheme->AppendLine(object, l.x1, l.y1, l.x2, l.y2);
    }

    PCSchemeSegmentNames m_names;
    std::unique_ptr<PCScheme> m_scheme;
};

}  // namespace

TEST(SchemeNewLine, DirectionAndParallelsByTheModifierGroups)
{
    constexpr int C = PCSCHEME_MOD_CTRL, S = PCSCHEME_MOD_SHIFT;
    const struct {
        bool hasLast;
        PCSchemeLine last;
        int left, right;
        PCSchemeLine expected;
    } kCases[] = {
        // The first line of an object from the start point: right, down, up, left.
        {false, {}, 0, 0, {130, 230, 144, 230}},
        {false, {}, C, 0, {130, 230, 130, 244}},
        {false, {}, S, 0, {130, 230, 130, 216}},
        {false, {}, C | S, S, {130, 230, 116, 230}},
        // Going on from the last line's end; the last line moved; parallels.
        {true, {0, 0, 30, 40}, C, 0, {30, 40, 30, 54}},
        {true, {0, 0, 30, 40}, 0, S, {14, 14, 44, 54}},
        {true, {0, 0, 30, 40}, 0, C, {8, -6, 38, 34}},
        {true, {0, 0, 30, 40}, 0, C | S, {-8, 6, 22, 46}},
        {true, {0, 0, 30, -40}, 0, C, {8, 6, 38, -34}},
        {true, {0, 0, 30, -40}, 0, C | S, {-8, -6, 22, -46}},
        {true, {5, 0, 5, 20}, 0, C, {19, 0, 19, 20}},
        {true, {5, 0, 5, 20}, 0, C | S, {-9, 0, -9, 20}},
        {true, {5, 5, 5, 5}, 0, C, {19, 5, 19, 5}},
        {true, {5, 5, 5, 5}, 0, C | S, {5, 19, 5, 19}},
        {true, {0, 5, 20, 5}, 0, C, {0, 19, 20, 19}},
        {true, {0, 5, 20, 5}, 0, C | S, {0, -9, 20, -9}},
    };
    for (const auto& c : kCases) {
        // Length 10 for the parallels of the sloped lines, 14 (the editor's default) otherwise.
        const bool sloped = c.last.x1 != c.last.x2 && c.last.y1 != c.last.y2 && (c.right & C);
        const LONG length = sloped ? 10 : 14;
        EXPECT_EQ(PCSchemeNewLine(c.hasLast ? &c.last : nullptr, POINT{130, 230}, length, c.left, c.right), c.expected)
            << c.last << " left " << c.left << " right " << c.right;
    }
}

TEST_F(SchemeEditTest, SteppingMovesWhatItsModeSays)
{
    const std::vector<PCSchemeLine> chain = {{0, 0, 10, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}, {30, 0, 40, 0}};
    const struct {
        int mode;
        std::vector<DWORD> selected;
        std::vector<PCSchemeLine> expected;
    } kCases[] = {
        {PCSCHEME_STEP_BEGIN, {1}, {{0, 0, 10, 0}, {15, 0, 20, 0}, {20, 0, 30, 0}, {30, 0, 40, 0}}},
        {PCSCHEME_STEP_END, {1}, {{0, 0, 10, 0}, {10, 0, 25, 0}, {20, 0, 30, 0}, {30, 0, 40, 0}}},
        {PCSCHEME_STEP_WHOLE, {0, 3}, {{5, 0, 15, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}, {35, 0, 45, 0}}},
        // Three consecutive lines keep their outer ends and move their inner joints.
        {PCSCHEME_STEP_JOINTS, {0, 1, 2}, {{0, 0, 15, 0}, {15, 0, 25, 0}, {25, 0, 30, 0}, {30, 0, 40, 0}}},
        // A single line does not move.
        {PCSCHEME_STEP_JOINTS, {2}, chain},
    };
    for (const auto& c : kCases) {
        while (PCSchemeLineCount(*m_scheme, 0) > 0)
            m_scheme->DeleteLine(0, 0);
        Put(0, chain);
        PCSchemeStepLines(*m_scheme, 0, c.selected, c.mode, 5, 0);
        EXPECT_EQ(Lines(0), c.expected) << "mode " << c.mode;
    }
}

TEST_F(SchemeEditTest, DeleteCopyAndPenGroup)
{
    Put(0, {{0, 0, 10, 0}, {10, 0, 20, 5}, {20, 5, 30, 0}});
    // Copies onto an object without lines, 10 px to the right.
    EXPECT_EQ(PCSchemeCopyLines(*m_scheme, 0, 1), 3u);
    EXPECT_EQ(Lines(1), (std::vector<PCSchemeLine>{{10, 0, 20, 0}, {20, 0, 30, 5}, {30, 5, 40, 0}}));
    EXPECT_EQ(PCSchemeCopyLines(*m_scheme, 7, 1), 0u);
    // The first and the last selected: the middle line stays.
    EXPECT_EQ(PCSchemeDeleteLines(*m_scheme, 0, {0, 2}), 2u);
    EXPECT_EQ(Lines(0), (std::vector<PCSchemeLine>{{10, 0, 20, 5}}));

    // A "DEV" object at position 6 moved to the six pens of "IN" gets the last of them.
    LCGDIObject* o = m_scheme->GetObject(2);
    o->m_pPen = m_scheme->GetGroupPen(6, PCSCHEME_GROUP_DEV);
    EXPECT_TRUE(PCSchemeSetPenGroup(*m_scheme, 2, PCSCHEME_GROUP_IN));
    EXPECT_EQ(o->m_pPen, m_scheme->GetGroupPen(5, PCSCHEME_GROUP_IN));
    // Back to "DEV" at the same position; an unknown group changes nothing.
    EXPECT_TRUE(PCSchemeSetPenGroup(*m_scheme, 2, PCSCHEME_GROUP_DEV));
    EXPECT_EQ(o->m_pPen, m_scheme->GetGroupPen(5, PCSCHEME_GROUP_DEV));
    EXPECT_FALSE(PCSchemeSetPenGroup(*m_scheme, 2, 2));
    EXPECT_EQ(o->m_pPen, m_scheme->GetGroupPen(5, PCSCHEME_GROUP_DEV));
}
