// Shared pieces of the archive dialog tests: an archive on a temporary folder filled with rows, the
// dialogs' context, the fake viewer, waiting, and screenshots.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <fstream>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "tests/common/TextFit.h"
#include "tests/ui/test_gdi_app.h"
#include "tests/workstation/archdlg/ArchRows.h"
#include "ui/PCCommonDlg.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCFilterDlg.h"

namespace archdlgtest {

// Waits (running the event loop: posted messages and window timers) until the condition holds;
// false after 30 s.
inline bool WaitFor(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        PumpPostedMessages();
    }
    return true;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test: TZ UTC, a temporary folder as TMPDIR, the fake viewer, the context reset.
class ArchDlgFixture : public archtest::ArchFolder {
protected:
    void SetUp() override
    {
        archtest::ArchFolder::SetUp();
        EnsureGdiTestApp();
        PCSetAppDlgPresets();
        m_tmp = m_dir + "/tmp";
        QDir().mkpath(QString::fromStdString(m_tmp));
        m_oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", m_tmp.c_str(), 1);
        m_viewerLog = m_dir + "/viewer.log";
        PCArchContext& c = PCGetArchContext();
        c = PCArchContext();
        c.checkRight = [this](int right) { return m_rights.count(right) != 0; };
        c.hasRight = c.checkRight;
        c.viewer = {FAKE_VIEWER_EXE, m_viewerLog};
    }
    void TearDown() override
    {
        PCDeleteFilterDlg();
        PCGetArchContext() = PCArchContext();
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        archtest::ArchFolder::TearDown();
    }
    // Files in the temporary folder.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(m_tmp))
            files.push_back(e.path().string());
        return files;
    }
    // Saves an image of the window; every text of it fits its control.
    static void Screenshot(QWidget* w, const char* name)
    {
        EXPECT_THAT(textfit::CutTexts(w), ::testing::IsEmpty()) << name;
        QDir().mkpath(VESK_SCREENSHOT_DIR);
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString(VESK_SCREENSHOT_DIR) + "/" + name, "PNG")) << name;
    }

    std::set<int> m_rights{6, 7};
    std::string m_tmp;
    std::string m_oldTmp;
    std::string m_viewerLog;
};

}  // namespace archdlgtest
