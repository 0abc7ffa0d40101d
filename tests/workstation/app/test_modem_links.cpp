// The modem links in the running workstation: the frame loads "Modem.tbl", starts the links with
// its window, passes them their timers and results, and a damaged table stops the start.
#include <gtest/gtest.h>

#include "platform/DialUpSim.h"
#include "platform/WindowTimer.h"
#include "tests/workstation/app/AppTestKit.h"
#include "tests/workstation/modem/ModemTableFile.h"

using namespace apptest;

namespace {

class ModemLinksTest : public WorkstationTest {
protected:
    // The simulated dial-up service goes in after the base set-up and before a test calls
    // InitInstance, so the links already find it when they start dialling.
    void SetUp() override
    {
        WorkstationTest::SetUp();
        SetDialUpService(&dialUp);
    }
    void TearDown() override
    {
        // Dials still held by SetSlowDial are let go before the base class tears down. The service
        // pointer is reset last, because dialUp is a member of this fixture and must not be used
        // after it.
        dialUp.ReleaseDials();
        WorkstationTest::TearDown();
        SetDialUpService(nullptr);
    }
    std::string TablePath() const { return inst.Root() + "/Object/Data/Settings/Modem.tbl"; }

    SimDialUpService dialUp;
};

}  // namespace

TEST_F(ModemLinksTest, ADamagedTableStopsTheStartWithItsMessage)
{
    inst.Write("Object/Data/Settings/Modem.tbl", "not a table");
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.Count(), 1u);
    // The text names the file and the table engine's cause.
    const std::string head = "Ошибка загрузки файла параметров модемных соединений.\n\n\"" + TablePath() + "\":\n";
    // rfind with position 0 can match only at the very start, so this is a prefix test. The size
    // check after it requires a cause to follow the head without fixing its wording.
    EXPECT_EQ(boxes.Last().text.rfind(head, 0), 0u) << boxes.Last().text;
    EXPECT_GT(boxes.Last().text.size(), head.size());
    EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    app.ExitInstance();
}

TEST_F(ModemLinksTest, TheLinksRunWithTheFrameAndReportTheirResults)
{
    // One link is set to connect (ST2) and one to disconnect (ST3), so both kinds of result are
    // seen in one run.
    modemtest::WriteModemTable(TablePath(), {{true, "ST2"}, {false, "ST3"}}, "\x8A\x8C\x9A\x8D");
    dialUp.SetEntry("ST2", 0);
    dialUp.SetPorts({"COM1"});
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    WSModemManager& modems = frame->GetModemManager();
    ASSERT_EQ(modems.GetCount(), 2u);
    EXPECT_EQ(modems.GetLogonName(), "user");
    for (DWORD i = 0; i < 2; ++i) {
        // Each link has a timer id of its own, counted from 8 in table order: link 0 has 8 and
        // link 1 has 9.
        EXPECT_EQ(modems.GetLink(i)->m_Timer.m_nId, 8u + i);
        EXPECT_TRUE(modems.GetLink(i)->m_Timer.IsRunning());
    }
    // Both results come back to the frame and go to the archive.
    ASSERT_TRUE(PumpUntil(
        [&] { return !modems.GetLink(0)->m_strArchived.empty() && !modems.GetLink(1)->m_strArchived.empty(); }));
    EXPECT_EQ(modems.GetLink(0)->GetResult().m_strMessage, "Подключено успешно");
    EXPECT_EQ(modems.GetLink(1)->GetResult().m_strMessage, "Отключено успешно");
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(ModemLinksTest, ClosingDuringASlowDialEndsTheDial)
{
    modemtest::WriteModemTable(TablePath(), {{true, "ST2"}});
    dialUp.SetEntry("ST2", 0);
    dialUp.SetSlowDial("ST2", true);
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    // The close must fall in the middle of a dial, so the test goes on only once the dial is
    // really blocked in the service.
    ASSERT_TRUE(dialUp.WaitForBlockedDials(1));
    EXPECT_TRUE(CloseWorkstation(app));
    const std::vector<std::string> log = dialUp.Log();
    // The whole log is compared: a second dial, or a missing hang-up after the interrupted one,
    // fails the test.
    EXPECT_EQ(log, (std::vector<std::string>{"dial ST2", "hangup ST2"}));
    EXPECT_FALSE(dialUp.IsConnected("ST2"));
    app.ExitInstance();
}
