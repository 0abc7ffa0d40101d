// The program started where there is no X display: one line on its standard error naming DISPLAY
// and a plain failing exit, not the abort of Qt's platform plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "tests/common/ChildProcess.h"

TEST(NoDisplay, TheProgramSaysSoAndFails)
{
    // An unset DISPLAY, and one that names a display no server answers on.
    std::string unanswered;
    for (int n = 4093; n > 4000 && unanswered.empty(); --n)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            unanswered = ':' + std::to_string(n);
    ASSERT_FALSE(unanswered.empty());
    for (const std::string& display : {std::string(), unanswered}) {
        SCOPED_TRACE("DISPLAY=" + display);
        std::vector<std::string> with;
        if (!display.empty())
            with.push_back("DISPLAY=" + display);
        testproc::ChildProcess program;
        ASSERT_TRUE(program.Start(Cp1251ToUtf8(VESK_PROGRAM), {},
                                  testproc::Environment({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, with)));
        ASSERT_TRUE(program.WaitForEnd(30000));
        EXPECT_TRUE(program.Exited());
        EXPECT_NE(program.ExitCode(), 0);
        const std::string& err = program.Err();
        EXPECT_NE(err.find("DISPLAY"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
