// Right 3 guards every command of the device panels that changes a module: parameter writes,
// resets, auto-tunes and channel tests each ask it at their start, and a refusal sends nothing.
// (The detector saves and the Zebin-MI write are checked with their own dialogs.)
#include <gtest/gtest.h>

#include <QDir>

#include <functional>

#include "tests/devicedlg/TesmorinQX3xDlgKit.h"

using namespace dlgtest;

namespace {

using QX21 = SCPTPIP_Tesmorin_M_QX21_Dlg;
using QX31 = SCPTPIP_Tesmorin_M_QX31_Dlg;
using QX32 = SCPTPIP_Tesmorin_M_QX32_Dlg;

// One command of a panel: how the operator starts it, the command, and the request it sends
// (code and register: bytes 2 and 3 of the frame).
struct ChangeCase {
    const char* name;
    std::function<void()> open;
    std::function<void()> start;
    std::function<LCPTPIPCommand&()> command;
    // Compared with byte 0 of a frame, so the same request to another module on this converter is
    // not counted.
    BYTE address;
    BYTE code;
    BYTE reg;
};

// Starts each command twice on one opened panel, refused first and then allowed. The second start
// also shows that a refusal leaves the command usable.
template <class Fixture>
void ExpectRightThreeRule(Fixture& t, sim::Converter& conv, const std::vector<ChangeCase>& cases)
{
    const auto sent = [&](const ChangeCase& c) {
        size_t n = 0;
        // Every call counts the whole request log, so callers compare the result with an earlier
        // count. The size check has to stand first: it keeps the indexing inside short frames.
        for (const auto& s : conv.Requests())
            n += s.frame.size() >= 4 && s.frame[0] == c.address && s.frame[2] == c.code && s.frame[3] == c.reg;
        return n;
    };
    for (const ChangeCase& c : cases) {
        c.open();
        for (const bool allow : {false, true}) {
            t.host->allow = allow;
            // Emptied before each start, so equality with {3} below means that this start asked
            // exactly once, and for right 3.
            t.host->rightsAsked.clear();
            const size_t before = sent(c);
            c.start();
            EXPECT_EQ(t.host->rightsAsked, std::vector<DWORD>{3}) << c.name << " " << allow;
            if (!allow) {
                EXPECT_FALSE(SCDevIsQueued(c.command())) << c.name;
                EXPECT_NE(t.dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполняется") << c.name;
            } else {
                // Seeing the request is not enough: the command can still be queued while it waits
                // for its reply.
                EXPECT_TRUE(bustest::PumpUntil([&] { return sent(c) > before && !SCDevIsQueued(c.command()); })) << c.name;
            }
            // A refused start leaves the count at its earlier value and an allowed one raises it
            // by exactly one, so a request sent twice fails too.
            EXPECT_EQ(sent(c), before + (allow ? 1u : 0u)) << c.name << " " << allow;
        }
        // The next row's panel on the same running bus.
        EXPECT_TRUE(bustest::PumpUntil([&] { return t.dlg->AbortCommands(); })) << c.name;
        // The pumping above has to come first: the commands are members of the dialog, and no port
        // may hold one when the dialog is destroyed.
        t.dlg->DestroyWindow();
        t.dlg.reset();
    }
}

// The using declarations make the fixture's members public, because ExpectRightThreeRule is a free
// function and reaches dlg and host from outside.
class QX3xRights : public TesmorinQX3xDlgTest {
public:
    using TesmorinQX3xDlgTest::bus;
    using TesmorinQX3xDlgTest::dlg;
    using TesmorinQX3xDlgTest::host;
    template <class D>
    D& Panel()
    {
        // The cast is unchecked: D must be the class last given to Make, so a row has to name the
        // same class in its opener and its other functions.
        return static_cast<D&>(*dlg);
    }
    template <class D>
    std::function<void()> Opener(const char* segment)
    {
        // The dialog is made when the closure runs, not when the table is built. Only the pointer
        // to the segment name is kept, so the text must outlive the table, as a literal does.
        return [this, segment] {
            Make<D>();
            Open(segment);
        };
    }
};

class QX21Rights : public TesmorinDlgTest {
public:
    using TesmorinDlgTest::bus;
    using TesmorinDlgTest::dlg;
    using TesmorinDlgTest::host;
};

}  // namespace

TEST_F(QX3xRights, EveryCommandThatChangesAModuleAsksRightThree)
{
    // The rows look the panel up through dlg each time they are called, since every row gets a new
    // dialog and a stored reference would dangle.
    const std::vector<ChangeCase> cases = {
        {"QX31 threshold write", Opener<QX31>("Пост: QX31"),
         [&] {
             // Typing alone does not start the write; it becomes due once the timer clock has
             // moved on.
             Type(Panel<QX31>().m_PorogEdit, "42");
             AdvanceTimerClock(2000);
         },
         [&]() -> LCPTPIPCommand& { return Panel<QX31>().m_WrPorog; }, kQX31Address, 0x83, 0x04},
        {"QX31 attention reset", Opener<QX31>("Пост: QX31"), [&] { Panel<QX31>().StartResetAttention(); },
         [&]() -> LCPTPIPCommand& { return Panel<QX31>().m_WrResetCut; }, kQX31Address, 0x83, 0x34},
        {"QX31 auto-tune", Opener<QX31>("Пост: QX31"), [&] { Panel<QX31>().StartAutoTune(); },
         [&]() -> LCPTPIPCommand& { return Panel<QX31>().m_WrAuto; }, kQX31Address, 0x83, 96},
        {"QX32 auto-tune", Opener<QX32>("Пост: QX32"), [&] { Panel<QX32>().StartAutoTune(); },
         [&]() -> LCPTPIPCommand& { return Panel<QX32>().m_WrAuto; }, kQX32Address, 0x83, 0x60},
        {"QX32 channel test", Opener<QX32>("Пост: QX32"), [&] { Panel<QX32>().StartChannelTest(); },
         [&]() -> LCPTPIPCommand& { return Panel<QX32>().m_Test; }, kQX32Address, 0x01, 0x7F},
    };
    ExpectRightThreeRule(*this, *conv2, cases);
}

TEST_F(QX21Rights, TheChannelTestAsksRightThree)
{
    const std::vector<ChangeCase> cases = {
        {"QX21 channel test",
         [&] {
             Make<QX21>();
             Open("Склад: подогрев");
         },
         [&] { static_cast<QX21&>(*dlg).StartChannelTest(); },
         [&]() -> LCPTPIPCommand& { return static_cast<QX21&>(*dlg).m_Test; }, 0x06, 0x01, 0x7F},
    };
    ExpectRightThreeRule(*this, *conv2, cases);
}
