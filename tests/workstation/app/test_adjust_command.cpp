// The frame's automatic adjustment: its hidden window from the frame's start, command 304 under
// right 3, a level written on the sample's QX21 and archived, and the close that waits for it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "app/WSAdjustDlgAdapter.h"
#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/PCAdjustDlg.h"
#include "devicedlg/SCDevParamRow.h"
#include "tests/sim/SimCommandSets.h"
#include "tests/workstation/app/AppTestKit.h"

using namespace apptest;

namespace {

// Drives the adjustment dialog of a running workstation against simulated devices, then reads the
// result back from the archive database. The fixture installs QX21 models on two sample devices
// and registers the dialog before the test starts its application, because the frame must already
// hold the dialog once InitInstance returns. The test checks access and visibility, provokes one
// level write, and closes the workstation before ArchiveCount looks for the row.
class AdjustCommandTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        for (BYTE address : {0x01, 0x05})
            sim::InstallQX21(*SampleDevices()[address]);
        WSRegisterAdjustDlg();
    }
    void TearDown() override
    {
        WSSetAdjustDlgFactory(nullptr);
        WorkstationTest::TearDown();
    }
};

// Returns 0 also when the database cannot be opened or the query prepared, so only a nonzero
// expectation proves that the file was read.
size_t ArchiveCount(const std::string& root, const std::string& segment, const std::string& message)
{
    sqlite3* db = nullptr;
    size_t n = 0;
    if (sqlite3_open_v2((root + "/Object/Data/Arch/Arch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Arch WHERE segment = ? AND message = ?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, segment.c_str(), static_cast<int>(segment.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, message.c_str(), static_cast<int>(message.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                n = static_cast<size_t>(sqlite3_column_int(st, 0));
            sqlite3_finalize(st);
        }
    }
    // Closed even after a failed open, since SQLite may still hand out a handle then; closing null
    // does nothing.
    sqlite3_close(db);
    return n;
}

}  // namespace

TEST_F(AdjustCommandTest, Command304ShowsTheRunningAdjustmentUnderRight3)
{
    TestApp app;
    bool mayAdjust = false;
    // The flag is captured by reference, so setting it later grants right 3 without installing the
    // rights again.
    app.SetRights([&](int right) { return right != 3 || mayAdjust; });
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    auto* adapter = dynamic_cast<WSAdjustDlgAdapter*>(frame->GetAdjustDlg());
    ASSERT_NE(adapter, nullptr);
    PCAdjustDlg* dlg = adapter->GetDialog();
    ASSERT_TRUE(dlg->GetSafeHwnd());
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->GetPollTimer().IsRunning());
    EXPECT_EQ(dlg->GetTable().m_nRecords, 3u);  // the sample's two QX21: north on both inputs, east

    app.OnCommand(ID_VIEW_ADJUST);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_NE(app.GetAccessDeniedText().find("Отсутствует разрешение на выполнение действия"), std::string::npos);
    mayAdjust = true;
    app.OnCommand(ID_VIEW_ADJUST);
    EXPECT_TRUE(dlg->IsWindowVisible());
    // Polling runs only while the window is hidden: showing it stops the timer, and hiding it
    // below starts it again.
    EXPECT_FALSE(dlg->GetPollTimer().IsRunning());
    RECT own{}, main{};
    dlg->GetWindowRect(&own);
    frame->GetWindowRect(&main);
    EXPECT_EQ(own.top, 100);
    // Centred across the frame: with the frame at left 100 and 1000 wide, a dialog 400 wide starts
    // at 100 + 600 / 2 = 400.
    EXPECT_EQ(own.left, main.left + ((main.right - main.left) - (own.right - own.left)) / 2);
    dlg->ShowWindow(SW_HIDE);
    EXPECT_TRUE(dlg->GetPollTimer().IsRunning());

    // North's first input, enabled, at -6 °C: its level goes to L1 and the write is archived.
    SCAdjustDBT& table = dlg->GetTable();
    table[0u][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    sim::Device* north = SampleDevices()[0x01];
    // As a signed byte 0xFA is 250 - 256 = -6, the temperature; the level starts at 10 so that
    // reaching 40 proves a write.
    north->Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 10;
        s.regs[0x90] = 0xFA;
    });
    LCPTPIPDevice* device = frame->GetBus().GetDevices().GetDevice(0);
    ASSERT_TRUE(PumpUntil([&] { return !device->IsLinkDown(); }));
    ::SendMessage(dlg->GetSafeHwnd(), PCAdjustDlg::MsgPollNext, 0, 0);
    auto level = [&] {
        BYTE v = 0;
        north->Edit([&](sim::DeviceState& s) { v = static_cast<BYTE>(s.regs[0x00]); });
        return v;
    };
    // The register alone is not enough: the write command must also have left the queue before the
    // close begins.
    ASSERT_TRUE(PumpUntil([&] { return level() == 40 && !SCDevIsQueued(dlg->GetWriteCommand()); }));

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
    EXPECT_EQ(ArchiveCount(inst.Root(), "Север: зона 1", "авторегулировка (L=40)"), 1u);
}
