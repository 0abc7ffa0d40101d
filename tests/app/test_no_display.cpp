// The program started where there is no X display: one line on its standard error naming DISPLAY
// and a plain failing exit, not the abort of Qt's platform plugin.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>

TEST(NoDisplay, TheProgramSaysSoAndFails)
{
    // An unset DISPLAY, and one that names a display no server answers on.
    std::string unanswered;
    for (int n = 4093; n > 4000 && unanswered.empty(); --n)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            unanswered = ":" + std::to_string(n);
    ASSERT_FALSE(unanswered.empty());
    for (const std::string& display : {std::string(), unanswered}) {
        SCOPED_TRACE("DISPLAY=" + display);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!display.empty())
            env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QStringLiteral(VESK_PROGRAM), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("DISPLAY"))) << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    }
}
