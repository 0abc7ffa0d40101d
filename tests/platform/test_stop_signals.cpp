// SIGTERM, SIGHUP and SIGINT as a call from the event loop of the thread that watches them, and a
// second signal ending the process at once.
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/StopSignals.h"

namespace {

// QCoreApplication keeps references to argc and argv for as long as it lives, so they are static.
// The object is created once per process and not deleted; later calls find the instance and do
// nothing.
void MakeApp()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class StopSignalsTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(StopSignalsTest, ASignalIsACallOnTheLoopAndTheEarlierActionComesBack)
{
    MakeApp();
    struct sigaction byDefault {}, before {};
    byDefault.sa_handler = SIG_DFL;  // as a program starts, whatever the test runner left ignored
    ::sigaction(GetParam(), &byDefault, &before);
    int got = 0;
    bool onLoopThread = false;
    {
        // The callback writes plain locals, which works because it runs on this same thread, from
        // processEvents below.
        StopSignalWatch watch([&](int signo) {
            got = signo;
            onLoopThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(watch.IsActive());
        // raise returns only after the handler has run on this thread, so a value still 0 on the
        // next line proves that the call was put off to the loop.
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_EQ(got, 0);  // nothing inside the handler
        QDeadlineTimer deadline(30000);
        while (got == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(got, GetParam());
    EXPECT_TRUE(onLoopThread);
    // One sigaction call both puts the runner's action back and reports the action it replaces,
    // which is what the destroyed watch left behind.
    struct sigaction after {};
    ::sigaction(GetParam(), &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

TEST_P(StopSignalsTest, ASecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child never runs its event loop, so the first signal stays pending and the second has to
    // end it. With SIGINT, 2, the expected code is 130; exit code 0 would mean that the second
    // signal was not acted on.
    EXPECT_EXIT(
        {
            MakeApp();
            ::signal(SIGTERM, SIG_DFL);
            ::signal(GetParam(), SIG_DFL);
            StopSignalWatch watch([](int) { std::exit(0); });
            ::raise(SIGTERM);
            ::raise(GetParam());
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + GetParam()), "");
}

TEST(StopSignalsIgnoredTest, ASignalIgnoredFromTheStartStaysIgnored)
{
    MakeApp();
    struct sigaction ignore {}, before {}, during {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        StopSignalWatch watch([](int) {});
        ::sigaction(SIGHUP, nullptr, &during);
    }
    ::sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT));
