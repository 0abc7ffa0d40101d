// Test main: headless Qt, and message boxes that never block (they are counted and answered with
// their default button unless a test installs its own recorder).
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetMessageBoxSink([](const MessageBoxCall& call) { return MessageBoxDefaultAnswer(call.type); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
