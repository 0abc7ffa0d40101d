// The automatic sensitivity adjustment on the Tesmorin modules of the dialog kit: the default and
// the damaged settings table, the minute cycle over the QX21 and QX22 detectors, the band level
// written one channel every 500 ms and logged, the queueing rules, and the settings dialog with its
// rights, edits and close question.
#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <iterator>

#include "devicedlg/PCAdjustDlg.h"
#include "platform/AppPath.h"
#include "platform/Format.h"
#include "resources/VeskResources.h"
#include "tests/devicedlg/TesmorinDlgKit.h"

using namespace dlgtest;

namespace {

constexpr BYTE kQX21Address = 0x01;
constexpr BYTE kEastAddress = 0x05;  // the sample's second QX21: no simulated device, link down
constexpr BYTE kHeaterAddress = 0x06;
constexpr BYTE kQX22Address = 0x07;
const char* const kDefaultRows[] = {"Север: зона 1", "Север: зона 2",     "Восток: зона 1",
                                    "Склад: подогрев", "Склад: подогрев 2", "Склад: QX22"};

class AdjustDlgTest : public TesmorinDlgTest {
protected:
    void SetUp() override
    {
        TesmorinDlgTest::SetUp();
        LoadVeskResources();
        AppSetModulePathOverride((inst.copy.Root() + "/Bin/VESKSys").c_str());
        for (DWORD serial : {kQX21Serial, kHeaterSerial, kQX22Serial})
            inst.Device(bus, serial)->SetChanelState(0, 0, 1);
        adj = std::make_unique<PCAdjustDlg>();
        adj->SetHost(host.get());
        adj->SetBus(&bus);
    }
    void TearDown() override
    {
        CloseAll(adj, bus);
        AppSetModulePathOverride(nullptr);
        TesmorinDlgTest::TearDown();
    }

    std::string TableFile() const { return inst.copy.Native("Object/Data/Settings/Adjust.tbl"); }
    void Create() { ASSERT_TRUE(adj->CreateHidden(nullptr)); }
    void Enable(const char* segment, BYTE l1, BYTE l2, BYTE l3)
    {
        SCAdjustDBT& t = adj->GetTable();
        const DWORD row = t.GetField(SCAdjustDBT::FieldSegment).FindValueAsSZ(segment);
        ASSERT_LT(row, t.m_nRecords) << segment;
        t.SetLevels(row, l1, l2, l3);
        t[row][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    }
    void SetQX21(BYTE level0, BYTE level1, int t)
    {
        qx21->Edit([&](sim::DeviceState& s) {
            s.regs[0x00] = level0;
            s.regs[0x01] = level1;
            s.regs[0x90] = static_cast<BYTE>(t);
        });
    }
    BYTE Register(sim::Device* d, uint32_t reg)
    {
        BYTE v = 0;
        d->Edit([&](sim::DeviceState& s) { v = static_cast<BYTE>(s.regs[reg]); });
        return v;
    }
    // The minute tick, then the whole cycle of reads up to the write timer's start.
    void RunCycle()
    {
        ASSERT_GT(AdvanceTimerClock(PCAdjustDlg::kPollPeriod), 0u);
        ASSERT_TRUE(bustest::PumpUntil([&] {
            return !SCDevIsQueued(adj->GetReadCommand()) && adj->GetWriteTimer().IsRunning();
        }));
    }
    // One write timer period, then the write's way through the bus.
    void RunOneWrite()
    {
        AdvanceTimerClock(PCAdjustDlg::kWritePeriod);
        ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(adj->GetWriteCommand()); }));
        bustest::Drain();
    }
    void RunWrites()
    {
        while (!adj->GetWriteQueue().empty())
            RunOneWrite();
    }
    // Temperature reads (register 0x90) a detector got.
    size_t Reads(const sim::Converter& conv, BYTE address)
    {
        size_t n = 0;
        for (const auto& s : conv.Requests())
            if (s.frame.size() >= 4 && s.frame[0] == address && s.frame[2] == 0x82 && s.frame[3] == 0x90)
                ++n;
        return n;
    }
    void Click(UINT id)
    {
        SendMessage(adj->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(adj->GetDlgItem(id)->GetSafeHwnd()));
    }
    std::string Cell(int row, int column) { return adj->GetList().CListCtrl::GetItemText(row, column); }
    std::string Text(UINT id) { return adj->GetDlgItem(id)->GetWindowText(); }
    void SetText(UINT id, const char* text) { adj->GetDlgItem(id)->SetWindowText(text); }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        SCAdjustDBT& t = adj->GetTable();
        for (DWORD r = 0; r < t.m_nRecords; ++r)
            rows.push_back(StrFormat("%s %u/%u/%u %s", t[r][SCAdjustDBT::FieldSegment].GetValueAsSZ(),
                                     unsigned(t.GetL1(r)), unsigned(t.GetL2(r)), unsigned(t.GetL3(r)),
                                     t[r][SCAdjustDBT::FieldEnable].GetValueAsBOOL() ? "on" : "off"));
        return rows;
    }
    static std::vector<std::string> DefaultRows()
    {
        std::vector<std::string> rows;
        for (const char* name : kDefaultRows)
            rows.push_back(std::string(name) + " 40/50/60 off");
        return rows;
    }

    std::unique_ptr<PCAdjustDlg> adj;
};

}  // namespace

TEST_F(AdjustDlgTest, WithoutAFileTheTableHasTheDetectorsSegmentsDisabled)
{
    Create();
    EXPECT_EQ(Rows(), DefaultRows());
    EXPECT_FALSE(std::ifstream(TableFile()).good());  // kept in memory only
    bustest::Drain();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(host->archive.empty());

    // The settings on screen: the first row selected, its levels in the edits, no polling.
    ASSERT_TRUE(adj->ShowSettings());
    EXPECT_EQ(host->rightsAsked, std::vector<DWORD>{3});
    EXPECT_FALSE(adj->GetPollTimer().IsRunning());
    EXPECT_EQ(adj->GetSelectedRow(), 0);
    EXPECT_EQ(Text(PCAdjustDlg::IdL1) + Text(PCAdjustDlg::IdL2) + Text(PCAdjustDlg::IdL3), "405060");
    EXPECT_EQ(adj->GetList().GetItemCount(), 6);
    EXPECT_EQ(Cell(2, 0), "Восток: зона 1");
    EXPECT_EQ(Cell(2, 3), "60");
    SkipImagesUnderTsan();
    QDir().mkpath(VESK_SCREENSHOT_DIR);
    ASSERT_TRUE(adj->GetWidget()->grab().save(QString(VESK_SCREENSHOT_DIR) + "/adjust_dlg.png"));
}

// The band of each temperature, against the level the detector has: -5 and 5 and an equal level
// write nothing. Only enabled QX21 and QX22 detectors with their link up are read.
TEST_F(AdjustDlgTest, TheMinuteCycleWritesTheLevelOfTheTemperatureBand)
{
    Create();
    Enable("Север: зона 1", 41, 52, 63);
    const struct {
        int t;
        BYTE before;
        BYTE after;
    } cases[] = {{-6, 10, 41}, {-5, 10, 10}, {-4, 10, 52}, {4, 10, 52},
                 {5, 10, 10},  {6, 10, 63},  {0, 52, 52}};
    size_t writes = 0;
    size_t cycles = 0;
    for (const auto& c : cases) {
        SetQX21(c.before, 7, c.t);
        RunCycle();
        ++cycles;
        const bool write = c.before != c.after;
        EXPECT_EQ(adj->GetWriteQueue().size(), write ? 1u : 0u) << c.t;
        RunWrites();
        writes += write ? 1 : 0;
        EXPECT_EQ(Register(qx21, 0x00), c.after) << c.t;
        EXPECT_EQ(Register(qx21, 0x01), 7) << c.t;  // its row is disabled
        EXPECT_EQ(Writes(*conv1, kQX21Address).size(), writes) << c.t;
        EXPECT_EQ(host->archive.size(), writes) << c.t;
    }
    EXPECT_EQ(Reads(*conv1, kQX21Address), cycles);
    EXPECT_EQ(Reads(*conv2, kHeaterAddress), cycles);
    EXPECT_EQ(Reads(*conv2, kQX22Address), cycles);
    EXPECT_EQ(Reads(*conv2, kEastAddress), 0u);  // link down
    for (const auto& s : conv2->Requests())
        EXPECT_NE(s.frame[0], 0x04) << "the Sirvel-200 is not adjusted";
}

TEST_F(AdjustDlgTest, TwoEnabledChannelsAreWrittenHalfASecondApartAndLogged)
{
    Create();
    Enable("Север: зона 1", 40, 50, 60);
    Enable("Север: зона 2", 40, 50, 60);
    SetQX21(10, 20, -6);
    RunCycle();
    ASSERT_EQ(adj->GetWriteQueue().size(), 2u);
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod - 1);
    bustest::Drain();
    EXPECT_TRUE(Writes(*conv1, kQX21Address).empty());
    RunOneWrite();
    ASSERT_EQ(Writes(*conv1, kQX21Address).size(), 1u);
    // The next write follows 500 ms after this one left the bus queue.
    ASSERT_TRUE(adj->GetWriteTimer().IsRunning());
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod - 1);
    bustest::Drain();
    EXPECT_EQ(Writes(*conv1, kQX21Address).size(), 1u);
    AdvanceTimerClock(1);
    ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() == 2; }));

    const std::vector<sim::Bytes> writes = Writes(*conv1, kQX21Address);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (sim::Bytes{0x83, 0x00, 0x28, 0x00, 0x00}));
    EXPECT_EQ(writes[1], (sim::Bytes{0x83, 0x01, 0x28, 0x00, 0x00}));
    EXPECT_EQ(host->archive[0].segment, "Север: зона 1");
    EXPECT_EQ(host->archive[1].segment, "Север: зона 2");
    for (const ArchiveRow& row : host->archive) {
        EXPECT_EQ(row.text, "авторегулировка (L=40)");
        EXPECT_EQ(row.kind, 0u);
        EXPECT_EQ(row.time, 1700000000);
    }
    // The timer stops on an empty queue.
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod);
    EXPECT_FALSE(adj->GetWriteTimer().IsRunning());
}

// A poll that finds the read still queued re-binds nothing; a second cycle's level replaces the
// one still waiting for the same channel; refused reads and writes are passed over.
TEST_F(AdjustDlgTest, QueuedCommandsAreNeverReboundAndRefusalsAreDropped)
{
    Create();
    Enable("Север: зона 1", 40, 50, 60);
    Enable("Склад: подогрев", 40, 50, 60);
    SetQX21(10, 20, -6);
    SendMessage(adj->GetSafeHwnd(), PCAdjustDlg::MsgPollNext, 0, 0);
    LCPTPIPDevice* first = adj->GetReadCommand().GetDevice();
    ASSERT_EQ(first, inst.Device(bus, kQX21Serial));
    const DWORD cursor = adj->GetDeviceCursor();
    SendMessage(adj->GetSafeHwnd(), PCAdjustDlg::MsgPollNext, 0, 0);  // a tick during the cycle
    EXPECT_EQ(adj->GetReadCommand().GetDevice(), first);
    EXPECT_EQ(adj->GetDeviceCursor(), cursor);
    ASSERT_TRUE(bustest::PumpUntil([&] { return adj->GetWriteTimer().IsRunning(); }));
    EXPECT_EQ(Reads(*conv1, kQX21Address), 1u);
    EXPECT_EQ(Reads(*conv2, kHeaterAddress), 1u);
    ASSERT_EQ(adj->GetWriteQueue().size(), 2u);

    // The next cycle (no time passed, so no write yet) brings a new level for the same channel.
    SetQX21(10, 20, 6);
    SendMessage(adj->GetSafeHwnd(), PCAdjustDlg::MsgPollNext, 0, 0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Reads(*conv2, kQX22Address) == 2 && !SCDevIsQueued(adj->GetReadCommand()); }));
    const std::deque<PCAdjustDlg::LevelWrite>& queue = adj->GetWriteQueue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].device, first);
    EXPECT_EQ(queue[0].chanel, 0);
    EXPECT_EQ(queue[0].level, 60);
    EXPECT_EQ(queue[1].device, inst.Device(bus, kHeaterSerial));

    // A closing bus refuses everything: each write is dropped in turn, and a cycle ends at once.
    bus.BeginShutdown();
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(adj->GetWriteTimer().IsRunning());
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(Writes(*conv1, kQX21Address).empty());
    EXPECT_EQ(first->GetCommands().FindPtr(&adj->GetWriteCommand()), 0xFFFFFFFFu);
    AdvanceTimerClock(PCAdjustDlg::kWritePeriod);
    EXPECT_FALSE(adj->GetWriteTimer().IsRunning());
    SendMessage(adj->GetSafeHwnd(), PCAdjustDlg::MsgPollNext, 0, 0);
    EXPECT_EQ(adj->GetDeviceCursor(), 0u);
    EXPECT_FALSE(SCDevIsQueued(adj->GetReadCommand()));
    EXPECT_TRUE(adj->GetWriteTimer().IsRunning());
}

// A damaged file, cut anywhere: the default table with every row disabled, one warning, one archive
// entry; nothing is adjusted.
TEST_F(AdjustDlgTest, ADamagedFileGivesTheDefaultTableAWarningAndAnArchiveEntry)
{
    SCAdjustDBT saved;
    saved.AddSegmentRow("Север: зона 1");
    saved[0u][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    std::string error;
    ASSERT_TRUE(saved.Save(TableFile(), error)) << error;
    std::ifstream in(TableFile(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (size_t cut : {size_t(0), size_t(15), size_t(16), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        std::ofstream(TableFile(), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        boxes.Clear();
        host->archive.clear();
        adj->DestroyWindow();
        Create();
        EXPECT_EQ(Rows(), DefaultRows());
        bustest::Drain();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("повреждён"), std::string::npos);
        // The file and its folder are named as the system writes paths.
        EXPECT_NE(boxes.Last().text.find("\"" + TableFile() + "\""), std::string::npos) << boxes.Last().text;
        EXPECT_EQ(boxes.Last().text.find('\\'), std::string::npos) << boxes.Last().text;
        EXPECT_EQ(boxes.Last().caption, PCAdjustDlg::kCaption);
        EXPECT_NE(boxes.Last().type & MB_ICONWARNING, 0u);
        ASSERT_EQ(host->archive.size(), 1u);
        EXPECT_EQ(host->archive[0].segment, "Настройка чувствительности");
        EXPECT_EQ(host->archive[0].kind, 0u);
    }
}

TEST_F(AdjustDlgTest, TheSettingsNeedRight3AndTheEditsTheirValues)
{
    Create();
    host->allow = false;
    EXPECT_FALSE(adj->ShowSettings());
    EXPECT_FALSE(adj->IsWindowVisible());
    EXPECT_TRUE(adj->GetPollTimer().IsRunning());
    host->allow = true;
    ASSERT_TRUE(adj->ShowSettings());

    // Row 1: an empty edit is refused, three numbers are stored.
    adj->GetList().SelectAllItems(false);
    adj->GetList().SelectItem(1, true);
    ASSERT_EQ(adj->GetSelectedRow(), 1);
    SetText(PCAdjustDlg::IdL1, "7");
    SetText(PCAdjustDlg::IdL2, "");
    Click(PCAdjustDlg::IdChange);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(adj->GetTable().GetL1(1), 40);
    SetText(PCAdjustDlg::IdL2, "08");
    SetText(PCAdjustDlg::IdL3, "99");
    Click(PCAdjustDlg::IdChange);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Rows()[1], "Север: зона 2 7/8/99 off");
    EXPECT_EQ(Cell(1, 2), "8");
    // No row selected: the button is off and the edits empty.
    adj->GetList().SelectAllItems(false);
    EXPECT_EQ(adj->GetSelectedRow(), -1);
    EXPECT_FALSE(adj->GetDlgItem(PCAdjustDlg::IdChange)->IsWindowEnabled());
    EXPECT_EQ(Text(PCAdjustDlg::IdL1), "");

    // Cancel keeps the dialog and its edits; Yes without the right saves nothing.
    boxes.SetAnswer(IDCANCEL);
    Click(IDOK);
    EXPECT_TRUE(adj->IsWindowVisible());
    EXPECT_EQ(boxes.Last().text, "Сохранить сделанные изменения?");
    EXPECT_EQ(boxes.Last().caption, "Сохранение изменений");
    boxes.SetAnswer(IDYES);
    host->allow = false;
    Click(IDOK);
    EXPECT_TRUE(adj->IsWindowVisible());
    EXPECT_FALSE(std::ifstream(TableFile()).good());
    EXPECT_EQ(Rows()[1], "Север: зона 2 7/8/99 off");

    // Yes: saved and loaded again, the window hidden, the minute polling on again.
    host->allow = true;
    Click(IDOK);
    EXPECT_FALSE(adj->IsWindowVisible());
    EXPECT_TRUE(adj->GetPollTimer().IsRunning());
    std::ifstream in(TableFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 16), std::string("\xAD\x1C\xDA\xB1\xC4\x36\x38\x4F\xBA\x8B\xA4\x5B\x67\x5A\xB4\x55", 16));
    EXPECT_EQ(Rows()[1], "Север: зона 2 7/8/99 off");

    // No: the edits since the last load are dropped.
    ASSERT_TRUE(adj->ShowSettings());
    adj->GetTable().SetLevels(1, 1, 2, 3);
    boxes.SetAnswer(IDNO);
    Click(IDOK);
    EXPECT_FALSE(adj->IsWindowVisible());
    EXPECT_EQ(Rows()[1], "Север: зона 2 7/8/99 off");
}
