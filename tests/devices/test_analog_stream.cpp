// The QX21 analog read streaming through the port at priority 0 beside the device's state poll at
// priority 3, with a subscriber that copies the records out inside its handler and checks them
// afterwards (this binary also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "tests/devices/DevicesTestKit.h"

namespace {

using Record = devtest::AnalogRecord;

class AnalogStream : public devtest::DevicesTest {
protected:
    // Code 0: copy the records out and empty the buffer, as a dialog does before it draws.
    void CopyRecordsOnDone(bool empty = true)
    {
        sub.hook = [this, empty](UINT, WPARAM code, LPARAM object) -> LRESULT {
            if (object != reinterpret_cast<LPARAM>(&analog))
                return 0;
            if (code == 5)
                fillAtQueued = analog.GetFill();  // not linked yet: no worker sees the command
            if (code != 0)
                return 0;
            fills.push_back(analog.GetFill());
            if (!keep)
                return 0;
            SCPTPIP_CmdRdAnalog::Cursor cur;
            while (analog.ReadNextRecord(cur)) {
                Record r;
                if (cur.pointer)
                    r.samples.assign(cur.pointer, cur.pointer + cur.value);
                else
                    r.lost = cur.value;
                records.push_back(std::move(r));
            }
            if (empty)
                analog.SetFill(0);
            return 0;
        };
    }
    size_t Samples() const
    {
        size_t n = 0;
        for (const Record& r : records)
            n += r.samples.size();
        return n;
    }
    void Stop()
    {
        analog.RequestAbort();
        ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &analog) >= 1; }));
    }

    SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog analog;
    std::vector<Record> records;
    std::vector<DWORD> fills;
    DWORD fillAtQueued = 0xFFFFFFFF;
    bool keep = true;
};

}  // namespace

TEST_F(AnalogStream, AlternatesWithThePollAndKeepsEverySample)
{
    qx21->Edit([](sim::DeviceState& s) {
        s.regs[sim::kRegAnalogBatch] = 12;  // two of every twelve are lost
        s.regs[sim::kRegAnalogNext] = 0;
    });
    // A line time like the converter's keeps the replies at a pace the user-interface thread follows
    // even on a loaded machine, so the buffer never fills and no reply is dropped.
    conv->SetLatency(std::chrono::microseconds(1000));
    CopyRecordsOnDone();
    analog.SetChanel(1);
    analog.SetFlags(LCPTPIPCommand::FlagCyclic);
    LCPTPIPCommandStd& poll = dev21->GetStdCommand();
    ASSERT_TRUE(Queue(poll, *dev21, 3));
    ASSERT_TRUE(Queue(analog, *dev21, 0));
    EXPECT_TRUE(analog.HasLock());
    ASSERT_TRUE(bustest::PumpUntil([&] { return Samples() >= 400 && sub.Count(0, &poll) >= 20; }, 20000));
    Stop();
    poll.RequestAbort();
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &poll) >= 1; }));
    EXPECT_FALSE(analog.HasLock());
    EXPECT_EQ(analog.GetQueueCount(), 0);
    EXPECT_EQ(qx21->State().regs.at(sim::kRegAnalogChanel), 1u);

    // Every reply gave a lost record of 2 and ten samples, and the values run on without a gap.
    const bool dropped = std::any_of(fills.begin(), fills.end(), [](DWORD f) { return f + 17 > 4096; });
    devtest::CheckAnalogStream(records, 2, 10, dropped);

    // Neither priority starves the other: between two polls there are at most two analog reads.
    int run = 0, polls = 0, maxRun = 0;
    bool linked = false;
    for (const devtest::Bytes& f : Frames()) {
        if (f[2] == 0x8C) {
            linked = true;
            ++polls;
            run = 0;
        } else if (f[2] == 0x25 && linked) {
            maxRun = std::max(maxRun, ++run);
        }
    }
    EXPECT_GE(polls, 20);
    EXPECT_LE(maxRun, 2);
}

TEST_F(AnalogStream, FullBufferDropsRepliesUntilEmptied)
{
    qx21->Edit([](sim::DeviceState& s) { s.regs[sim::kRegAnalogBatch] = 10; });
    keep = false;  // nobody empties the buffer at first
    CopyRecordsOnDone();
    analog.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(analog, *dev21, 0));
    // 341 records of 12 bytes fill 4092 bytes; the replies after that are dropped.
    ASSERT_TRUE(bustest::PumpUntil([&] { return !fills.empty() && fills.back() == 4092; }, 20000));
    const size_t doneWhenFull = fills.size();
    const size_t sentWhenFull = Frames().size();
    ASSERT_TRUE(bustest::PumpUntil([&] { return Frames().size() >= sentWhenFull + 50; }, 20000));
    ASSERT_TRUE(bustest::PumpUntil([&] { return fills.size() > doneWhenFull; }));
    EXPECT_TRUE(std::all_of(fills.begin() + doneWhenFull - 1, fills.end(), [](DWORD f) { return f == 4092; }));
    // Emptied at the next notice, it takes replies again.
    keep = true;
    const size_t emptiedAt = fills.size();
    ASSERT_TRUE(bustest::PumpUntil([&] { return fills.size() > emptiedAt + 1; }));
    EXPECT_LT(fills.back(), 4092u);
    Stop();
}

TEST_F(AnalogStream, AbortDeletesTheLockAndRequeueStartsEmpty)
{
    keep = false;
    CopyRecordsOnDone(false);
    analog.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(analog, *dev21, 0));
    ASSERT_TRUE(bustest::PumpUntil([&] { return !fills.empty() && fills.back() > 0; }));
    Stop();
    EXPECT_EQ(sub.Count(1, &analog), 1u);
    EXPECT_FALSE(analog.HasLock());
    EXPECT_EQ(analog.GetQueueCount(), 0);

    fills.clear();
    keep = true;
    records.clear();
    ASSERT_TRUE(Queue(analog, *dev21, 0));
    EXPECT_EQ(fillAtQueued, 0u);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !records.empty(); }));
    Stop();
    // The first batch after the new start is one reply's record: the old records are gone.
    EXPECT_EQ(fills.front(), 6u);
}
