// Outgoing links: dialling, the results and their archiving, the checks that redial, the restart
// that starts no second worker, and closing during a slow dial.
#include "ModemTestKit.h"

#include "workstation/modem/WSOutcoming.h"

using namespace modemtest;

namespace {

// Runs outgoing links against a simulated dialler that logs dials and hang-ups. A start, or a
// check that finds the connection gone, dials on the link's worker, which posts the result to the
// frame; after Settle(0) the result of link 0 has arrived. AdvanceTimerClock moves the timers, and
// a check falls on the twentieth one-second tick. Tests with a slow dial first wait until the
// worker is blocked in it, so the state they act on is known.
WSOutcoming* Out(WSModemManager& m, DWORD i) { return dynamic_cast<WSOutcoming*>(m.GetLink(i)); }

}  // namespace

TEST_F(ModemTest, DialResultsArePostedAndArchivedOncePerChange)
{
    sim.SetEntry("ST2", ERROR_NO_ANSWER);
    Load({{true, "ST2"}});
    manager.StartAll();
    EXPECT_TRUE(manager.GetLink(0)->m_Timer.IsRunning());
    Settle(0);
    ASSERT_EQ(frame.results, std::vector<LPARAM>{reinterpret_cast<LPARAM>(manager.GetLink(0))});
    // Held by value, because later dials give the link new results while the archive is compared
    // with this first failure.
    const WSModemResult failed = manager.GetLink(0)->GetResult();
    EXPECT_EQ(failed.m_strSource, "Связь с: ST2");
    EXPECT_EQ(failed.m_strMessage, "Ош. модемного подключения: 678");
    EXPECT_NE(failed.m_Time, 0);
    EXPECT_EQ(sim.Log(), (std::vector<std::string>{"dial ST2", "hangup ST2"}));

    // The next two checks dial again and fail the same way: nothing new for the archive.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(AdvanceTimerClock(20000), 20u);
        Settle(0);
    }
    EXPECT_EQ(sim.DialCount(), 3);
    EXPECT_EQ(frame.results.size(), 3u);

    sim.SetEntry("ST2", 0);
    AdvanceTimerClock(20000);
    Settle(0);
    EXPECT_EQ(Message(0), "Подключено успешно");
    EXPECT_TRUE(sim.IsConnected("ST2"));
    // Four dials gave failure, failure, failure and success; only the first failure and the
    // success differ from what came before.
    ASSERT_EQ(frame.archived.size(), 2u);
    EXPECT_EQ(frame.archived[0].kind, WSModemManager::kArchiveKind);
    EXPECT_EQ(frame.archived[0].source, "Связь с: ST2");
    EXPECT_EQ(frame.archived[0].message, "Ош. модемного подключения: 678");
    EXPECT_EQ(frame.archived[0].when, static_cast<time_t>(failed.m_Time));
    EXPECT_EQ(frame.archived[1].message, "Подключено успешно");
}

TEST_F(ModemTest, ACheckRedialsOnlyWhenTheConnectionHasGone)
{
    sim.SetEntry("ST2", 0);
    Load({{true, "ST2"}});
    manager.StartAll();
    Settle(0);
    EXPECT_EQ(AdvanceTimerClock(19000), 19u);
    AdvanceTimerClock(1000);  // the check finds the connection up
    Settle(0);
    EXPECT_EQ(sim.DialCount(), 1);

    sim.DropConnection("ST2");
    // The count began anew at the last check: 19 ticks do not reveal the loss, the twentieth does.
    AdvanceTimerClock(19000);
    EXPECT_EQ(sim.DialCount(), 1);
    AdvanceTimerClock(1000);
    Settle(0);
    EXPECT_EQ(sim.DialCount(), 2);
    EXPECT_TRUE(sim.IsConnected("ST2"));
}

TEST_F(ModemTest, FindConnectionPicksTheLinksOwnEntry)
{
    // Another entry comes first and the link's own name is listed twice, so the handle shows that
    // names are compared and the first match is taken.
    sim.AddConnection("ST9");
    const HRASCONN own = sim.AddConnection("ST2");
    sim.AddConnection("ST2");
    Load({{true, "ST2"}, {true, "ST5"}});
    WSOutcoming* link = Out(manager, 0);
    link->FindConnection();
    EXPECT_EQ(link->GetConnection(), own);

    sim.SetEnumResult(ERROR_NOT_ENOUGH_MEMORY);  // a failed listing keeps what was found
    link->FindConnection();
    EXPECT_EQ(link->GetConnection(), own);
    sim.SetEnumResult(0);
    Out(manager, 1)->FindConnection();
    EXPECT_EQ(Out(manager, 1)->GetConnection(), nullptr);
}

TEST_F(ModemTest, TheOldConnectionIsHungUpAndWaitedForBeforeTheDial)
{
    sim.AddConnection("ST2");
    sim.SetEntry("ST2", 0);
    sim.SetHangUpLinger(3);  // the status reports it three more times
    Load({{true, "ST2"}});
    manager.StartAll();  // a start dials whatever the connection's state
    Settle(0);
    // One hang-up is logged although the status lingers, and the dial comes after it.
    EXPECT_EQ(sim.Log(), (std::vector<std::string>{"hangup ST2", "dial ST2"}));
    EXPECT_EQ(Message(0), "Подключено успешно");
}

TEST_F(ModemTest, ARestartDuringADialStartsNoSecondWorker)
{
    sim.SetEntry("ST2", 0);
    sim.SetSlowDial("ST2", true);
    Load({{true, "ST2"}});
    manager.StartAll();
    // From here the worker is inside the dial, so the restart, the start and the check below meet
    // a running worker.
    ASSERT_TRUE(sim.WaitForBlockedDials(1));
    manager.RestartByName("ST2");
    manager.GetLink(0)->Start();
    AdvanceTimerClock(20000);  // the check sees no connection, but the worker runs
    manager.RestartByName("unknown");
    EXPECT_EQ(sim.DialCount(), 1);
    EXPECT_TRUE(manager.GetLink(0)->IsWorkerRunning());

    sim.ReleaseDials();
    Settle(0);
    EXPECT_EQ(sim.DialCount(), 1);
    EXPECT_EQ(frame.results.size(), 1u);
    manager.RestartByName("ST2");  // the finished worker is joined and a new one dials
    Settle(0);
    EXPECT_EQ(sim.DialCount(), 2);
}

TEST_F(ModemTest, ClosingDuringASlowDialHangsItUpAndPostsNothing)
{
    sim.SetEntry("ST2", 0);
    sim.SetEntry("ST4", 0);
    sim.SetSlowDial("ST2", true);
    sim.SetSlowDial("ST4", true);
    Load({{true, "ST2"}, {true, "ST4"}, {false, "ST3"}});
    manager.StartAll();
    ASSERT_TRUE(sim.WaitForBlockedDials(2));
    // Whatever the incoming link posts is awaited, delivered and cleared here, so the empty queue
    // below speaks for the two dials being closed.
    manager.GetLink(2)->JoinWorker();
    while (PumpPostedMessages()) {
    }
    frame.results.clear();

    // ReleaseDials is not called in this test, so the deletion itself has to hang up both blocked
    // dials.
    manager.DelElem(0, manager.GetCount());
    EXPECT_EQ(manager.GetCount(), 0u);
    const std::vector<std::string> log = sim.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "hangup ST2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "hangup ST4"), log.end());
    EXPECT_EQ(PostedMessageCount(), 0u);
    EXPECT_FALSE(sim.IsConnected("ST2"));
    EXPECT_EQ(TimerCount(frame.GetSafeHwnd()), 0u);
}

TEST_F(ModemTest, AResultPostedForALinkThatHasGoneIsIgnored)
{
    sim.SetEntry("ST2", 0);
    Load({{true, "ST2"}});
    manager.StartAll();
    // Joining without pumping leaves the finished dial's message in the queue, still carrying the
    // address of a link that the next load removes.
    manager.GetLink(0)->JoinWorker();
    ASSERT_EQ(PostedMessageCount(), 1u);
    manager.Load(frame, dir.Path("none.tbl"));
    while (PumpPostedMessages()) {
    }
    EXPECT_EQ(frame.results.size(), 1u);
    EXPECT_TRUE(frame.archived.empty());
}
