// Test main: headless Qt, and message boxes that never block (they are counted and answered with
// their default button unless a test installs its own recorder).
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"

// Under LeakSanitizer: fontconfig keeps a few bytes of its cache for the life of the process, which
// Qt's font code reaches through; that is not a leak of this program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetMessageBoxSink([](const MessageBoxCall& call) { return MessageBoxDefaultAnswer(call.type); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
