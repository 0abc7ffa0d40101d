// Test main: headless Qt, and message boxes that never block (they are counted and answered with
// their default button unless a test installs its own recorder).
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread checks: its painting pool synchronises through futexes they cannot
// see, so only what our own code does is checked (TSAN_OPTIONS may still add to this).
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetMessageBoxSink([](const MessageBoxCall& call) { return MessageBoxDefaultAnswer(call.type); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
