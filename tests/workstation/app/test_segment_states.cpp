// Segment states on the running workstation: what a changed channel produces (archive rows with
// their suffixes, alarm records, pens, the status line), the operator's clicks under the rights and
// the network modes, and the poll completions other than a decoded reply.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "foundation/LCDBTable.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "workstation/SCUncheckedDBT.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "tests/workstation/app/SegmentTestKit.h"

using namespace apptest;

namespace {

constexpr const char* kZone = "Север: зона 1";
constexpr const char* kSiren = "Ворота: сирена";
constexpr const char* kRemote = "Пост 2: зона 1";
constexpr const char* kDenied = "Отсутствует разрешение на выполнение действия";

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Sets the output-channel row of a segment: manual control and automatic switch-off time.
void SetOutRow(CMainFrame* frame, const char* name, bool manual, DWORD autoOff)
{
    SCOutChannelsParamDBT& table = frame->GetBus().GetOutChannels();
    const DWORD row = table.GetField(0).FindValueAsSZ(name);
    ASSERT_NE(row, LCDB_NOT_FOUND);
    static const DWORD kEmptyList = 0;
    table.SetRecord(name, row, true, manual, autoOff, &kEmptyList);
}

class SegmentStates : public SegmentTest {
protected:
    // The gate module has no device segment, so the bus leaves its relay undefined: off by hand,
    // once the module answers.
    void SwitchSirenOff()
    {
        ASSERT_TRUE(PumpUntil([&] { return LCPTPIPDevice::IsAnswering(Seg(kSiren)->GetDevice()->GetChanel(0, 0)->m_dwState); }));
        frame->SetChannelState(Record(kSiren), false, 1);
        ASSERT_EQ(StateOf(kSiren), 1u);
    }
    // The access-denied dialog's text while it shows, else empty; HideDenied puts it away.
    std::string Denied()
    {
        PCAccessDeniedDlg* dlg = app.GetRightsDialogs() ? app.GetRightsDialogs()->GetAccessDeniedDlg() : nullptr;
        return dlg && dlg->IsWindowVisible() ? dlg->GetMessage() : std::string();
    }
    void HideDenied()
    {
        if (PCAccessDeniedDlg* dlg = app.GetRightsDialogs() ? app.GetRightsDialogs()->GetAccessDeniedDlg() : nullptr)
            dlg->ShowWindow(SW_HIDE);
    }
};

TEST_F(SegmentStates, OneChannelOfTwoSegmentsGivesTwoRowsTwoAlarmsAndThePen)
{
    // A second segment on the first zone's channel.
    const std::string path = inst.Root() + "/Object/Data/Segments/Segments.table";
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_TRUE(CountMoreSegments(text, 1));
    text += "|Север: дубль|Тесморин-М QX21|Вход|Вход 1|0001A001\r\n";
    inst.Write("Object/Data/Segments/Segments.table", text);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2; }));
    ClearAlarms();

    // The simulated detector reports an alarm on input 0 (code 1 in r[3]).
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x01; });
    ASSERT_TRUE(PumpUntil([&] { return Alarms().size() >= 2; }));
    const std::vector<PCAlarmMsgData> alarms = Alarms();
    EXPECT_EQ(alarms[0].m_strSource, kZone);
    EXPECT_EQ(alarms[1].m_strSource, "Север: дубль");
    EXPECT_EQ(alarms[0].m_nState, 3);
    EXPECT_EQ(PenPosition(kZone), 3);

    const std::string alarmName = Seg(kZone)->GetChanel()->GetState();
    int rows = 0;
    for (const ArchRow& row : Archived(2, [&](const ArchRow& r) { return r.second == alarmName; }))
        if (row.second == alarmName && (row.first == kZone || row.first == "Север: дубль"))
            ++rows;
    EXPECT_EQ(rows, 2);
    Stop();
}

TEST_F(SegmentStates, ManualAndTimeOutChangesAreMarked)
{
    Start();
    SwitchSirenOff();
    SetOutRow(frame, kSiren, true, 5);
    frame->ToggleChannelState(Record(kSiren));
    ASSERT_EQ(StateOf(kSiren), 2u);
    // The automatic switch-off of the bus.
    Seg(kSiren)->GetChanel()->m_dwAutoOffCountdown = 1;
    frame->GetBus().ProcessAutoOff();
    ASSERT_EQ(StateOf(kSiren), 1u);
    // A change to 0 by hand has no suffix.
    frame->SetChannelState(Record(kSiren), true, 0);

    std::vector<std::string> siren;
    for (const ArchRow& row : Archived(3, [](const ArchRow& r) { return r.first == kSiren; }))
        if (row.first == kSiren)
            siren.push_back(row.second);
    ASSERT_GE(siren.size(), 3u);
    const size_t n = siren.size();
    EXPECT_TRUE(EndsWith(siren[n - 3], " (вручную)")) << siren[n - 3];
    EXPECT_TRUE(EndsWith(siren[n - 2], " (по таймауту)")) << siren[n - 2];
    EXPECT_EQ(siren[n - 1].find(" ("), std::string::npos) << siren[n - 1];
    // Outputs raise no alarms.
    for (const PCAlarmMsgData& a : Alarms())
        EXPECT_NE(a.m_strSource, kSiren);
    Stop();
}

TEST_F(SegmentStates, ClicksNeedRightsFiveAndFourAndTheOutputsManualControl)
{
    bool allowed = false;
    app.SetRights([&](int right) { return allowed || (right != 4 && right != 5); });
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2; }));
    SwitchSirenOff();
    for (const char* name : {kZone, kSiren}) {
        HideDenied();
        frame->SelectSegment(Segment(name), true);
        const DWORD before = StateOf(name);
        frame->OnSegmentClick();
        EXPECT_EQ(Denied().rfind(kDenied, 0), 0u) << name << ": " << Denied();
        EXPECT_EQ(StateOf(name), before);
    }

    allowed = true;
    HideDenied();
    // An input in alarm: click disarms, click again arms.
    frame->SetChannelState(Record(kZone), true, 3);
    frame->SelectSegment(Segment(kZone), true);
    frame->OnSegmentClick();
    EXPECT_EQ(StateOf(kZone), 1u);
    frame->OnSegmentClick();
    EXPECT_EQ(StateOf(kZone), 2u);
    // An output without manual control stays; with it, it switches.
    SetOutRow(frame, kSiren, false, 0);
    frame->SelectSegment(Segment(kSiren), true);
    frame->OnSegmentClick();
    EXPECT_EQ(StateOf(kSiren), 1u);
    SetOutRow(frame, kSiren, true, 0);
    frame->OnSegmentClick();
    EXPECT_EQ(StateOf(kSiren), 2u);
    EXPECT_TRUE(Denied().empty());
    Stop();
}

TEST_F(SegmentStates, ARefusalInsideTheCompletionPassIsShownAfterIt)
{
    app.SetRights([](int right) { return right != 5; });
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2; }));
    frame->SelectSegment(Segment(kZone), true);
    // A click that arrives while a decoded change is being handed on (inside the bus pass).
    int shownInPass = -1;
    frame->SetStationSinks(nullptr, [&](const PCAlarmMsgData& rec) {
        if (rec.m_strSource != kZone || shownInPass != -1)
            return;
        HideDenied();
        boxes.Clear();
        frame->OnSegmentClick();
        shownInPass = !Denied().empty() || boxes.Count() > 0 ? 1 : 0;
    });
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x01; });
    ASSERT_TRUE(PumpUntil([&] { return shownInPass != -1; }));
    EXPECT_EQ(shownInPass, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Denied().empty(); }));
    EXPECT_EQ(Denied().rfind(kDenied, 0), 0u);
    EXPECT_EQ(StateOf(kZone), 3u);
    frame->SetStationSinks(nullptr, nullptr);
    Stop();
}

TEST_F(SegmentStates, ModeCSendsTheCommandOfARemoteSegmentThroughTheStationSeam)
{
    Start();
    std::vector<std::tuple<std::string, std::string, std::string>> sent;
    frame->SetStationSinks(
        [&](const std::string& packet, const PCAlarmMsgData& rec, const std::string& command) {
            sent.emplace_back(packet, rec.m_strSource, command);
        },
        nullptr);
    LCPTPIPDevice* remote = Seg(kRemote)->GetDevice();

    frame->SetNetMode(0);  // "M"
    EXPECT_FALSE(frame->IsSegmentOperable("Нет такого"));
    EXPECT_FALSE(frame->IsSegmentOperable(kRemote));
    EXPECT_TRUE(frame->IsSegmentOperable("Север: устройство"));

    // Mode "M": a remote segment is left alone.
    frame->SelectSegment(Segment(kRemote), true);
    frame->OnSegmentClick();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(StateOf(kRemote), 0u);

    frame->SetNetMode(1);
    EXPECT_TRUE(frame->IsSegmentOperable(kRemote));
    EXPECT_FALSE(frame->IsSegmentOperable("Север: устройство"));
    frame->OnSegmentClick();
    remote->SetChanelState(LCPTPIPDevice::KindInput, 0, 1);
    frame->OnSegmentClick();
    using Sent = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(sent, (std::vector<Sent>{{"SegmentStateSet", kRemote, "Off"}, {"SegmentStateSet", kRemote, "On"}}));
    EXPECT_EQ(StateOf(kRemote), 1u);  // the owning station answers later

    // A local segment in mode "C" is commanded here.
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2; }));
    frame->SelectSegment(Segment(kZone), true);
    frame->OnSegmentClick();
    EXPECT_EQ(StateOf(kZone), 1u);
    EXPECT_EQ(sent.size(), 2u);
    Stop();
}

TEST_F(SegmentStates, TheStatusLineNamesTheSegmentItsStateAndItsSource)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf("Север: устройство") == 1; }));
    frame->SelectSegment(Segment("Север: устройство"), true);
    const std::string dev = frame->GetStatusBar().GetPaneText(0);
    EXPECT_EQ(dev.rfind("Север: устройство (" + Seg("Север: устройство")->GetChanel()->GetState() + ") К/О:[", 0), 0u) << dev;
    EXPECT_EQ(frame->GetSelectedSegment(), Segment("Север: устройство"));

    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_segment_status.png"));

    frame->SelectSegment(Segment(kRemote), true);
    EXPECT_TRUE(EndsWith(frame->GetStatusBar().GetPaneText(0), ", TCP:\\" + Seg(kRemote)->GetRemoteStation() + ")")) << frame->GetStatusBar().GetPaneText(0);
    frame->SelectSegment(-1, true);
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(0), "Готово");
    EXPECT_EQ(frame->GetSelectedSegment(), -1);

    // A segment without a device: its record says so and gives -1.
    PCAlarmMsgData rec;
    EXPECT_EQ(frame->FillSegmentMsgData(1000, rec), -1);
    Stop();
}

TEST_F(SegmentStates, ATimeOutSetsTheDeviceToLinkLossAChecksumErrorDoesNot)
{
    Start();
    LCPTPIPDevice* dev = Seg("Север: устройство")->GetDevice();
    ASSERT_TRUE(PumpUntil([&] { return StateOf("Север: устройство") == 1; }));
    // Completions sent as the bus sends them, with a command of the device's own.
    LCPTPIPCommandStd poll(dev->GetAddress(), dev->GetSerial());
    poll.SetDevice(dev);
    poll.SetResult(LCPTPIPCommand::ResultCheckSum);
    ::SendMessage(frame->GetSafeHwnd(), CMainFrame::kMsgPollDone, LCPTPIPCommand::CodeReceiveError, reinterpret_cast<LPARAM>(&poll));
    EXPECT_EQ(StateOf("Север: устройство"), 1u);
    poll.SetResult(LCPTPIPCommand::ResultTimeout);
    ::SendMessage(frame->GetSafeHwnd(), CMainFrame::kMsgPollDone, LCPTPIPCommand::CodeReceiveError, reinterpret_cast<LPARAM>(&poll));
    EXPECT_EQ(StateOf("Север: устройство"), 3u);
    // A dequeued standard poll makes the device undefined.
    ::SendMessage(frame->GetSafeHwnd(), CMainFrame::kMsgPollDone, LCPTPIPCommand::CodeDequeued,
                  reinterpret_cast<LPARAM>(&dev->GetStdCommand()));
    EXPECT_EQ(StateOf("Север: устройство"), 0u);

    // And for real: a device that stops answering goes to link loss through the bus.
    LCPTPIPDevice* east = Seg("Восток: зона 1")->GetDevice();
    ASSERT_TRUE(PumpUntil([&] { return east->GetChanel(0, 0)->m_dwState == 1; }));
    SampleDevices().at(0x05)->InjectFault(sim::Fault::NoReply, 1000000);
    EXPECT_TRUE(PumpUntil([&] { return east->GetChanel(0, 0)->m_dwState == 3; }));
    Stop();
}

}  // namespace

namespace {

TEST_F(SegmentStates, TheDisarmedListIsAppliedBeforeTheFirstAlarm)
{
    // The zone was disarmed at the last close; its detector reports an alarm from the first poll.
    SCUncheckedDBT::Save(inst.Root() + "/Object/Data/Settings/Unchecked.tbl", {kZone});
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x01; s.pollPayload[1] = 0x01; });
    Start();
    // The other zone of the same detector raises its alarm; the disarmed one never does.
    ASSERT_TRUE(PumpUntil([&] { return StateOf("Север: зона 2") == 3; }));
    EXPECT_EQ(StateOf(kZone), 1u);
    for (const PCAlarmMsgData& a : Alarms())
        EXPECT_NE(a.m_strSource, kZone) << a.m_strMessage;
    Stop();
}

}  // namespace
