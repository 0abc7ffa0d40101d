// The engine's dialog on the sample installation's Sirvel-200 behind a simulated converter, with
// the frame faked: binding and refresh, writes with their request bytes, status texts and archive
// rows, the queued-command, rights and channel-change rules, deferred close, and an image.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

#include "ui/LCStaticGraph.h"

#include "tests/devicedlg/DevDlgTestKit.h"

using namespace dlgtest;

// Checks the text for a command's final code together with its result value, without a dialog or a
// bus.
TEST(CommandResultTest, TextsOfEveryCode)
{
    struct Case {
        WPARAM code;
        DWORD result;
        const char* text;
    };
    // For codes 2 and 3 the result picks the text: 3 with 13 shows the number in brackets, while 3
    // with 23 or 258 has a wording of its own without the number.
    const Case cases[] = {
        {0, 0, "Выполнено"},
        {1, 0, "Прервано (0)"},
        {2, 5, "Ошибка при передаче (5)"},
        {2, 0, "Ошибка записи в порт"},
        {3, 23, "Ошибка контроля данных"},
        {3, 258, "Отсутствие приёма"},
        {3, 13, "Ошибка при приёме (13)"},
        {4, 0, "Неопределено"},
        {5, 0, ""},
        {6, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SCDevicePTPIPDlg::CommandResultText(c.code, c.result), c.text) << c.code << " " << c.result;
}

TEST_F(DialogTest, RefreshBindsTheCommonFieldsAndReads)
{
    Open();
    EXPECT_TRUE(dlg->IsCreated());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Юг: зона 1");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00020001");
    EXPECT_EQ(dlg->GetWindowText(), "Сирвел-200");
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 1);
    EXPECT_EQ(dlg->GetChanelList().GetCurSel(), 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), device->GetChanel(0, 0)->GetState());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), device->GetChanel(1, 0)->GetState());
    // Compared by address: the dialog follows the device's own poll command and not a copy of it.
    EXPECT_EQ(dlg->GetBoundStatePoll(), &device->GetStdCommand());
    // The fields checked so far are filled by the binding itself; the values below come from the
    // module and need a completed read.
    WaitRead();
    EXPECT_EQ(dlg->m_Litera.GetDevice(), 2);
    EXPECT_EQ(dlg->m_LiteraList.GetCurSel(), 2);
    EXPECT_EQ(dlg->m_Edit.GetWindowText(), "-6");
    EXPECT_EQ(dlg->m_SignalEdit.GetWindowText(), "3 Дб.");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");

    // The statistics subscription is told with its device from the start, and then each second.
    device->m_dwCommandsLast = 7;
    device->m_dwCheckSumErrorsLast = 1;
    device->m_dwOtherErrorsLast = 2;
    device->GetSubscribers().NotifyCommand(0, reinterpret_cast<LPARAM>(device));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdCommandsPerSec), "7");
    // Both kinds of error are added up: 1 checksum error and 2 others show as 3.
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdErrorsPerSec), "3");
    device->GetSubscribers().NotifyCommand(2, reinterpret_cast<LPARAM>(device));  // bit 1: ignored
    // Nothing is pumped before the check, so the state has to reach the panel within this call.
    device->SetChanelState(0, 0, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), device->GetChanel(0, 0)->GetState());

    // Opening again only rebinds.
    SCDevSegmentRecord r = dlg->GetRecord();
    // The record is a copy of the bound one and the window already exists, which the result 1
    // reports.
    EXPECT_EQ(dlg->SetSegmentAndCreate(r, nullptr), 1);
}

TEST_F(DialogTest, SignedThresholdIsWrittenInOneByteAndLoggedForEverySegment)
{
    Open();
    WaitRead();
    Type(dlg->m_Edit, "-5");
    // The write is due 2000 after the last typing: at 1900 nothing has gone out, and the next 100
    // completes the delay.
    AdvanceTimerClock(1900);
    EXPECT_TRUE(Writes().empty());
    AdvanceTimerClock(100);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка порога");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполняется");
    ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() >= 2; }));
    // The value is one byte in two's complement, so -5 becomes 256 - 5 = 251 = 0xFB. It follows
    // the code 0x83 and the register 0x40.
    EXPECT_EQ(Writes(), (std::vector<sim::Bytes>{{0x83, 0x40, 0xFB, 0x00, 0x00}}));
    // One write asks for the right once, although it is logged for two segments.
    EXPECT_EQ(host->rightsAsked, std::vector<DWORD>{3});
    // Has to be an ASSERT, as the rows are indexed below. The pumping stops at two or more, so
    // this also catches a third row.
    ASSERT_EQ(host->archive.size(), 2u);
    EXPECT_EQ(host->archive[0].segment, "Юг: зона 1");
    EXPECT_EQ(host->archive[1].segment, "Юг: зона 1 (дубль)");
    for (const ArchiveRow& row : host->archive) {
        EXPECT_EQ(row.text, "регулировка (П=-5)");
        EXPECT_EQ(row.kind, 9u);
        EXPECT_EQ(row.time, 1700000000);
    }
    EXPECT_EQ(dlg->m_Bound.GetDevice(), -5);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");
}

TEST_F(DialogTest, AQueuedWriteIsNotChangedAndTheChangeFollowsIt)
{
    Open();
    WaitRead();
    // Nothing is pumped in between: the first write stays queued while the second change is due.
    Type(dlg->m_Edit, "-4");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(SCDevIsQueued(dlg->m_WrBound));
    Type(dlg->m_Edit, "-2");
    AdvanceTimerClock(2000);
    // The register is in the low byte and the value in the next one: 0x40 | 0xFC << 8 = 0xFC40.
    // Had the second change altered the queued command, the value would be 0xFE, for -2.
    EXPECT_EQ(dlg->m_WrBound.GetArgument(0), 0x40u | 0xFCu << 8);
    EXPECT_EQ(dlg->m_WrBound.m_btValue, 0xFC);
    ASSERT_TRUE(bustest::PumpUntil([&] {
        // The clock has to move inside the loop: the held-back change goes out on a later timer
        // tick, after the first write has left the queue.
        AdvanceTimerClock(100);
        return dlg->m_Bound.GetDevice() == -2 && !SCDevIsQueued(dlg->m_WrBound);
    }));
    const auto w = Writes();
    ASSERT_EQ(w.size(), 2u);
    // Both values arrive in the order they were typed, -4 as 0xFC and then -2 as 0xFE.
    EXPECT_EQ(w[0][2], 0xFC);
    EXPECT_EQ(w[1][2], 0xFE);
}

TEST_F(DialogTest, WriteStatusThroughADeviceThatTimesOutAndAnswers)
{
    Open();
    WaitRead();
    // The device still answers reads: a cyclic read run after the failed write would show its own
    // status and bring the value back, perhaps within the same pass. Only the write runs here.
    dlg->m_Read.RequestAbort();
    // The abort is only a request; the read counts as stopped once it has left the queue.
    ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(dlg->m_Read); }));
    // An empty result makes the simulated module stay silent on code 0x83, while its other
    // handlers go on working.
    sirvel->SetHandler(0x83, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::nullopt; });
    Click(IdJustify1);
    AdvanceTimerClock(100);
    // The larger limit leaves room for the write to run into its reception timeouts.
    ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(dlg->m_WrJustify); }, 20000));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Изменение режима юстировки");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Отсутствие приёма");
    // The device's link counts as down here (nothing decodes its polls): the value is undefined.
    EXPECT_TRUE(dlg->m_Justify.IsUndefined());
    // A failed write leaves no archive row, so the row awaited further down can only come from the
    // repeated write.
    EXPECT_TRUE(host->archive.empty());

    // Puts the answering handlers back, so the same dialog can now complete the write that failed.
    sim::InstallSirvel(*sirvel);
    Click(IdJustify0);
    Click(IdJustify1);
    AdvanceTimerClock(100);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !host->archive.empty(); }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");
    EXPECT_EQ(host->archive.back().text, "регулировка (Ю=1)");
}

TEST_F(DialogTest, ARefusedRightWritesNothing)
{
    Open();
    WaitRead();
    host->allow = false;
    dlg->m_LiteraList.SetCurSel(0);
    // SetCurSel does not notify the parent, as in Windows itself, so the selection message is sent
    // by hand with the control's id and the notification code packed in WPARAM.
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IdLitera, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(dlg->m_LiteraList.GetSafeHwnd()));
    AdvanceTimerClock(500);
    EXPECT_EQ(host->rightsAsked, std::vector<DWORD>{3});
    EXPECT_FALSE(SCDevIsQueued(dlg->m_WrLitera));
    // The refusal takes the choice back: both the wanted value and the list return from 0 to the
    // module's 2.
    EXPECT_EQ(dlg->m_Litera.GetWanted(), 2);
    EXPECT_EQ(dlg->m_LiteraList.GetCurSel(), 2);
    // Lets the bus run first, so that a write queued by mistake would have reached the converter
    // before the check.
    bustest::Drain();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DialogTest, RefreshDropsAPendingChange)
{
    Open();
    WaitRead();
    Type(dlg->m_Edit, "4");
    // Half of the 2000 delay, so the typed value is still waiting when the refresh comes.
    AdvanceTimerClock(1000);
    dlg->Refresh();  // the cyclic read is queued: the refresh waits for it
    EXPECT_EQ(dlg->GetPendingAction(), SCDeviceDlg::PendingRefresh);
    // The typed 4 is dropped at once, although the refresh itself is still deferred.
    EXPECT_EQ(dlg->m_Bound.GetWanted(), -6);
    // Goes well past the moment when the dropped change would have been written. The same is done
    // again after the refresh, so a write held back until then would show too.
    AdvanceTimerClock(3000);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone; }));
    WaitRead();
    AdvanceTimerClock(3000);
    bustest::Drain();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DialogTest, ChannelChoice)
{
    Open();
    // Choosing the channel already selected returns false as well, but without a message box; the
    // count tells it from a real failure.
    EXPECT_FALSE(dlg->SelectChannel(0));  // the selected one
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(dlg->SelectChannel(5));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Невозможно выбрать канал типа 1 с номером 5\nв устройствах типа Сирвел-200");
    EXPECT_EQ(boxes.Last().caption, "Ошибка при выборе канала");
    EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST));
    // The failed choice leaves the record on its earlier channel.
    EXPECT_EQ(dlg->GetRecord().index, 0);
    // Without a frame nothing is selected and nothing logged.
    dlg->SetHost(nullptr);
    // With index -1, channel 0 is no longer the selected one, so the refusal below comes from the
    // missing host and not from an unchanged choice.
    dlg->GetRecord().index = -1;
    EXPECT_FALSE(dlg->SelectChannel(0));
    dlg->LogAction("x");
    dlg->SetHost(host.get());
    EXPECT_TRUE(host->archive.empty());
    EXPECT_TRUE(dlg->SelectChannel(0));
    EXPECT_EQ(dlg->GetRecord().source, "Юг: зона 1");
}

TEST_F(DialogTest, ADeviceWithoutInputsStopsAfterTheCommonFields)
{
    LCPTPIPDevice* qx72 = inst.Device(bus, 0x00007201);
    ASSERT_NE(qx72, nullptr);
    // The precondition of the test: with an input channel present, the refresh would not stop
    // early.
    ASSERT_EQ(qx72->GetChanelCount(1), 0u);
    SCDevSegmentRecord r;
    r.device = qx72;
    r.kind = 2;
    r.index = 0;
    r.source = "Прожектор";
    ASSERT_TRUE(dlg->SetSegmentAndCreate(r, nullptr));
    dlg->Refresh();
    // The single box is the warning about the missing input. The device number is filled in all
    // the same, but no poll is bound and no read queued.
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00007201");
    EXPECT_EQ(dlg->GetBoundStatePoll(), nullptr);
    EXPECT_FALSE(SCDevIsQueued(dlg->m_Read));
}

// Rebound from the Sirvel to a device without inputs, the panel follows the new device's state and
// statistics only: nothing of the earlier device reaches it any more.
TEST_F(DialogTest, ADeviceWithoutInputsTakesThePanelFromTheEarlierDevice)
{
    // Started on the Sirvel first, so that its subscriptions and its cyclic read exist and have
    // something to be released from.
    Open();
    WaitRead();
    LCPTPIPDevice* qx72 = inst.Device(bus, 0x00007201);
    ASSERT_NE(qx72, nullptr);
    SCDevSegmentRecord r;
    r.device = qx72;
    r.kind = 2;
    r.index = 0;
    r.source = "Прожектор";
    EXPECT_EQ(dlg->SetSegmentAndCreate(r, nullptr), 1);
    dlg->Refresh();
    // The refresh waits for the Sirvel's read to leave the bus, then warns of the missing input.
    ASSERT_TRUE(bustest::PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00007201");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "");
    EXPECT_EQ(dlg->GetBoundStatePoll(), nullptr);

    LCPTPIPDeviceChanel* own = qx72->GetChanel(0, 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), own->GetState());
    // Picked to differ from the present state, so that setting it is a real change: 1 becomes 2,
    // and anything else becomes 1.
    const DWORD next = own->m_dwState == 1 ? 2 : 1;
    // The earlier device's states are changed to different values too; otherwise an unchanged
    // panel would prove nothing.
    device->SetChanelState(0, 0, device->GetChanel(0, 0)->m_dwState == 5 ? 1 : 5);
    device->SetChanelState(1, 0, device->GetChanel(1, 0)->m_dwState == 1 ? 2 : 1);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), own->GetState());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "");
    qx72->SetChanelState(0, 0, next);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), own->GetState());

    device->m_dwCommandsLast = 7;
    device->GetSubscribers().NotifyCommand(0, reinterpret_cast<LPARAM>(device));
    // Only the 7 is ruled out, as the test does not fix what the field shows before the new device
    // reports its own count.
    EXPECT_NE(dlg->GetItemText(SCDeviceDlg::IdCommandsPerSec), "7");
    qx72->m_dwCommandsLast = 9;
    qx72->GetSubscribers().NotifyCommand(0, reinterpret_cast<LPARAM>(qx72));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdCommandsPerSec), "9");
}

TEST_F(DialogTest, ClosingWaitsForAWriteInFlight)
{
    Open();
    WaitRead();
    Click(IdMode0);
    AdvanceTimerClock(100);
    // The case depends on a write still being queued when WM_CLOSE arrives; without this check the
    // test could pass on an idle dialog.
    ASSERT_TRUE(SCDevIsQueued(dlg->m_WrMode));
    SendMessage(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(dlg->GetSafeHwnd() != nullptr);
    EXPECT_EQ(dlg->GetPendingAction(), SCDeviceDlg::PendingClose);
    // The window goes only while the bus is pumped, after the queued commands have left it.
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetSafeHwnd() == nullptr; }));
    EXPECT_FALSE(dlg->IsCreated());
    EXPECT_FALSE(SCDevIsQueued(dlg->m_Read));
    // The device's poll was left running for the frame, without the dialog's subscription.
    EXPECT_EQ(device->GetStdCommand().GetSubscribers().GetCount(), 0u);
    EXPECT_EQ(device->GetSubscribers().GetCount(), 0u);
    EXPECT_EQ(device->GetChanel(1, 0)->GetSubscribers().GetCount(), 0u);

    // The next opening builds the window again and binds anew.
    Open();
    EXPECT_TRUE(dlg->IsCreated());
    // The edit is filled by the new read and not by the binding, so its text has to be awaited.
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->m_Edit.GetWindowText() == "-6"; }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Юг: зона 1");
}

TEST_F(DialogTest, ImageOfTheDialog)
{
    Open();
    WaitRead();
    // Saving a pixmap does not create missing folders, so the path is made first; an existing one
    // does no harm.
    QDir().mkpath(VESK_SCREENSHOT_DIR);
    const QPixmap image = dlg->GetWidget()->grab();
    EXPECT_TRUE(image.save(QString(VESK_SCREENSHOT_DIR) + "/devicedlg_engine_sirvel.png"));
}

TEST_F(DialogTest, ShutdownAbortsTheDialogsCommandsButNotThePoll)
{
    Open();
    WaitRead();
    Click(IdMode0);
    AdvanceTimerClock(100);
    ASSERT_TRUE(SCDevIsQueued(dlg->m_WrMode));
    LCPTPIPCommand& poll = device->GetStdCommand();
    ASSERT_TRUE(SCDevIsQueued(poll));
    // The first call marks the dialog's commands for abort and returns false because they are
    // still queued. It is called again while the bus runs, until it returns true.
    EXPECT_FALSE(dlg->AbortCommands());
    EXPECT_TRUE(dlg->m_Read.TestFlags(LCPTPIPCommand::FlagAbort));
    EXPECT_TRUE(dlg->m_WrMode.TestFlags(LCPTPIPCommand::FlagAbort));
    EXPECT_FALSE(poll.TestFlags(LCPTPIPCommand::FlagAbort));
    // The poll is let go by the first call already, before the dialog's own commands have ended.
    EXPECT_EQ(dlg->GetBoundStatePoll(), nullptr);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->AbortCommands(); }));
    EXPECT_FALSE(SCDevIsQueued(dlg->m_Read));
    EXPECT_TRUE(SCDevIsQueued(poll));  // the frame's poll runs on
    dlg.reset();  // safe now: no port holds a command of the dialog
    // Runs the bus with the dialog gone and the poll still active, so a subscription left behind
    // would be called here.
    bustest::Drain();
}

TEST_F(DialogTest, AnalogGraphSetUpAndReset)
{
    Open();
    // Declared before the graph, so that the graph, created inside it, is destroyed first.
    QWidget area(dlg->GetWidget());
    area.setGeometry(10, 300, 300, 120);
    LCStaticGraph graph;
    ASSERT_TRUE(graph.Create("", RECT{0, 0, 300, 120}, &area, 1571));
    dlg->SetupAnalogGraph(graph, 0, 0, 255);
    EXPECT_EQ(graph.m_nSamplesPerUnit, 1);  // 0 samples a second is taken as 1
    dlg->SetupAnalogGraph(graph, 100, 0, 255);
    EXPECT_EQ(graph.m_nSamplesPerUnit, 100);
    EXPECT_EQ(graph.m_nMax, 255);
    EXPECT_EQ(graph.GetCapacity(), 1001u);
    EXPECT_EQ(graph.m_nLeftMargin, -1);
    EXPECT_EQ(graph.m_strXName, "t,с");
    EXPECT_EQ(graph.m_strYName, "s");
    const BYTE samples[] = {10, 20, 30};
    // The samples and the pause give the reset something to clear; on a fresh graph the checks
    // would hold anyway.
    graph.AddValues(samples, 3);
    graph.m_bPaused = 1;
    dlg->ResetAnalogGraph("Сигнал", graph);
    EXPECT_EQ(graph.m_dwFill, 0u);
    EXPECT_EQ(graph.m_bPaused, 0);
    EXPECT_EQ(graph.GetWindowText(), "Сигнал:");
    // A null title gives an empty text, without the colon that is added to a real one.
    dlg->ResetAnalogGraph(nullptr, graph);
    EXPECT_EQ(graph.GetWindowText(), "");
}
