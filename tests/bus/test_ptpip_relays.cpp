// The output-relay update through the simulated converter (the byte-sum output control, the
// converter's own relays through the control byte, the CRC extended output control), a relay
// command still in its port or failing, and the automatic switch-off.
#include <gtest/gtest.h>

#include "tests/bus/test_ptpip_kit.h"
#include "tests/sim/SimCommandSets.h"

using bustest::PumpUntil;
using bustest::SubWnd;

namespace {

constexpr DWORD kQX42 = 0x00004201;     // byte sum, address 2, port 1
constexpr DWORD kQX42Crc = 0xA1B84202;  // CRC, address 6, port 1
constexpr DWORD kQX72 = 0x00007201;     // the converter's relays, port 1

class PtpipRelaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        sim::Hub::Get().Reset();
        conv = &sim::Hub::Get().AddConverter(1);
        conv->Plug();
        simQX42 = &conv->AddDevice(0x02, kQX42, 19200, sim::Sum::Byte);
        sim::InstallQX42(*simQX42);
        simCrc = &conv->AddDevice(0x06, kQX42Crc, 38400, sim::Sum::Crc);
        sim::InstallQX21(*simCrc);

        inst.AddDevice("Тесморин-М QX42", 1, "A1B84202", "06h", 38400);
        inst.AddSegments({ptpiptest::SegmentLine("Ворота-2: выход 1", "Тесморин-М QX42", "Выход", "Выход 1", "A1B84202"),
                          ptpiptest::SegmentLine("Ворота-2: выход 2", "Тесморин-М QX42", "Выход", "Выход 2", "A1B84202"),
                          ptpiptest::SegmentLine("Прожектор 2", "Тесморин-М QX72", "Выход", "Выход 2", "00007201"),
                          ptpiptest::SegmentLine("Прожектор 3", "Тесморин-М QX72", "Выход", "Выход 3", "00007201"),
                          ptpiptest::SegmentLine("Прожектор 4", "Тесморин-М QX72", "Выход", "Выход 4", "00007201")});
        bus.SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
        wnd.bus = &bus;
    }
    void TearDown() override
    {
        bus.BeginShutdown();
        PumpUntil([&] { return bus.AllPortsIdle(); });
        bus.DelAll();
        bustest::Drain();
        wnd.bus = nullptr;
        EXPECT_TRUE(conv->Errors().empty());
    }

    // Ports, devices, segments and the given output-channel records; every device answering.
    void Start(bool nc)
    {
        std::vector<ptpiptest::OutRow> rows;
        for (const char* name : {"Ворота: сирена", "Ворота-2: выход 1", "Ворота-2: выход 2", "Прожектор", "Прожектор 2",
                                 "Прожектор 3", "Прожектор 4"})
            rows.push_back({name, nc, true, 0, {}});
        ptpiptest::WriteOutChannels(inst.OutChannelsNative(), rows);
        ASSERT_TRUE(bus.LoadPorts(inst.PortList()));
        inst.LoadModel(bus);
        qx42 = inst.Device(bus, kQX42);
        crc = inst.Device(bus, kQX42Crc);
        qx72 = inst.Device(bus, kQX72);
        ASSERT_TRUE(qx42 && crc && qx72);
        ASSERT_TRUE(crc->UsesCRC());
        ASSERT_FALSE(qx42->UsesCRC());
        for (LCPTPIPDevice* d : {qx42, crc, qx72})
            d->SetChanelState(0, 0, 2);
        for (LCPTPIPDevice* d : {qx42, crc})
            for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&d->GetOutputControl(), &d->GetExtOutputControl()})
                subs.Add(c->GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    }
    LCPTPIPDeviceChanel* Out(LCPTPIPDevice* d, DWORD k) { return d->GetChanel(2, k); }
    bool AnyChanged(LCPTPIPDevice* d)
    {
        for (DWORD k = 0; k < d->GetChanelCount(2); ++k)
            if (Out(d, k)->m_btChanged)
                return true;
        return false;
    }
    // The request frames sent to an address with a code, in order.
    std::vector<sim::Bytes> Sent(BYTE address, BYTE code) const
    {
        std::vector<sim::Bytes> out;
        for (const auto& s : conv->Requests())
            if (s.frame[0] == address && s.frame[2] == code)
                out.push_back(s.frame);
        return out;
    }
    size_t Done(LCPTPIPCommand& c) const { return sub.Count(6, &c); }

    struct Branches {
        bool nc;
        BYTE relayMask;  // byte-sum module, output 0 on
        DWORD extMask;   // CRC module, outputs 0 on and 1 off
        BYTE control;    // converter relays 2, 1, 2, 0
    };
    void SendsBranchBytes(const Branches& c);

    sim::Converter* conv = nullptr;
    sim::Device* simQX42 = nullptr;
    sim::Device* simCrc = nullptr;
    ptpiptest::Installation inst;
    ptpiptest::BusWnd wnd;
    SubWnd sub;
    bustest::Subscriptions subs;
    LCPTPIP bus;
    LCPTPIPDevice* qx42 = nullptr;
    LCPTPIPDevice* crc = nullptr;
    LCPTPIPDevice* qx72 = nullptr;
};

}  // namespace

void PtpipRelaysTest::SendsBranchBytes(const Branches& c)
{
    {
        Start(c.nc);
        Out(qx42, 0)->m_btManual = 1;
        qx42->SetChanelState(2, 0, 2);
        crc->SetChanelState(2, 0, 2);
        crc->SetChanelState(2, 1, 1);
        for (DWORD k = 0; k < 4; ++k)
            qx72->SetChanelState(2, k, std::vector<DWORD>{2, 1, 2, 0}[k]);
        // Bits left from an earlier send on outputs without a record are cleared by the update.
        qx42->GetOutputControl().SetOutput(3, 0);
        crc->GetExtOutputControl().SetOutput(2, 0);
        conv->ClearLog();

        bus.SendOutChannels();
        for (LCPTPIPDevice* d : {qx42, crc, qx72})
            EXPECT_FALSE(AnyChanged(d));
        LCPTPIPCommand& control = qx42->GetOutputControl();
        LCPTPIPCommand& ext = crc->GetExtOutputControl();
        ASSERT_TRUE(PumpUntil([&] { return Done(control) == 1 && Done(ext) == 1; }));
        EXPECT_EQ(sub.Codes(&control), (std::vector<WPARAM>{5, 0, 6}));
        EXPECT_EQ(sub.Codes(&ext), (std::vector<WPARAM>{5, 0, 6}));

        // Byte-sum module: output 0 is bound, so 0xAA gets its two bits; the relay mask.
        const auto f1 = Sent(0x02, 0x8F), f2 = Sent(0x02, 0x8E);
        ASSERT_EQ(f1.size(), 1u);
        ASSERT_EQ(f2.size(), 1u);
        EXPECT_EQ(sim::Bytes(f1[0].begin() + 3, f1[0].begin() + 7), (sim::Bytes{0xAB, 0, 0, 0}));
        EXPECT_EQ(sim::Bytes(f2[0].begin() + 3, f2[0].begin() + 7), (sim::Bytes{c.relayMask, 0, 0, 0}));
        EXPECT_TRUE(sim::CheckSealed(f2[0], sim::Sum::Byte));
        EXPECT_EQ(simQX42->State().regs.at(sim::kRegRelays), c.relayMask);
        EXPECT_EQ(qx42->GetCommands().FindPtr(&control), 0xFFFFFFFFu);  // unbound once it left

        // CRC module: the 32-bit mask in bytes 3..6.
        const auto e = Sent(0x06, 0x8F);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(sim::Value(e[0]), c.extMask);
        EXPECT_TRUE(sim::CheckSealed(e[0], sim::Sum::Crc));
        EXPECT_EQ(simCrc->State().regs.at(sim::kRegOutputs), c.extMask);

        // Converter relays: the control byte rides in byte 24 of the reports after the update until the
        // converter takes it; then it is no longer sent.
        std::vector<BYTE> controls;
        for (const auto& r : conv->Requests())
            if (r.control)
                controls.push_back(r.control);
        ASSERT_FALSE(controls.empty());
        EXPECT_EQ(controls, std::vector<BYTE>(controls.size(), c.control));
        EXPECT_EQ(conv->AppliedControl(), c.control);
        EXPECT_EQ(bus.FindPort(1)->GetControlByte(), c.control & 0x0F);

        // Nothing changed: the next update sends nothing.
        const size_t writes = conv->Requests().size();
        bus.SendOutChannels();
        bustest::Drain();
        EXPECT_EQ(conv->Requests().size(), writes);

    }
}

TEST_F(PtpipRelaysTest, EachBranchSendsItsBytesNormallyClosed)
{
    SendsBranchBytes({true, 0x02, 0x0E, 0xF5});
}

TEST_F(PtpipRelaysTest, EachBranchSendsItsBytesNormallyOpen)
{
    SendsBranchBytes({false, 0x03, 0x0B, 0xF2});
}

TEST_F(PtpipRelaysTest, RelayCommandStillInItsPortIsLeftAloneUntilTheNextUpdate)
{
    Start(false);
    LCPTPIPCommand& control = qx42->GetOutputControl();
    bus.FindPort(1)->SetReplyTimeout(5000);  // the held reply must not time out meanwhile
    conv->SetGate(true);
    qx42->SetChanelState(2, 0, 2);
    bus.SendOutChannels();
    ASSERT_TRUE(control.IsLinked());
    const sim::Bytes before(control.GetFrame(1)->GetRequestPacket().GetBytes(), control.GetFrame(1)->GetRequestPacket().GetBytes() + 8);

    qx42->SetChanelState(2, 0, 1);
    bus.SendOutChannels();
    EXPECT_EQ(sim::Bytes(control.GetFrame(1)->GetRequestPacket().GetBytes(), control.GetFrame(1)->GetRequestPacket().GetBytes() + 8), before);
    EXPECT_TRUE(Out(qx42, 0)->m_btChanged);

    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(PumpUntil([&] { return Done(control) == 1; }));
    EXPECT_EQ(simQX42->State().regs.at(sim::kRegRelays), 0x03u);  // on, normally open
    bus.SendOutChannels();
    EXPECT_FALSE(Out(qx42, 0)->m_btChanged);
    ASSERT_TRUE(PumpUntil([&] { return Done(control) == 2; }));
    EXPECT_EQ(simQX42->State().regs.at(sim::kRegRelays), 0x02u);  // off
}

TEST_F(PtpipRelaysTest, FailedRelayCommandIsSentAgainAtTheNextUpdate)
{
    Start(false);
    LCPTPIPCommand& control = qx42->GetOutputControl();
    LCPTPIPCommand& ext = crc->GetExtOutputControl();
    simQX42->InjectFault(sim::Fault::NoReply, 1);
    simCrc->InjectFault(sim::Fault::NoReply, 1);
    qx42->SetChanelState(2, 0, 2);
    crc->SetChanelState(2, 0, 2);
    bus.SendOutChannels();
    ASSERT_TRUE(PumpUntil([&] { return Done(control) == 1 && Done(ext) == 1; }));
    EXPECT_EQ(sub.Codes(&control), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(sub.Codes(&ext), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_TRUE(Out(qx42, 0)->m_btChanged);
    EXPECT_TRUE(Out(crc, 0)->m_btChanged);

    bus.SendOutChannels();
    ASSERT_TRUE(PumpUntil([&] { return Done(control) == 2 && Done(ext) == 2; }));
    EXPECT_EQ(sub.Count(0, &control), 1u);
    EXPECT_EQ(sub.Count(0, &ext), 1u);
    EXPECT_FALSE(AnyChanged(qx42));
    EXPECT_EQ(simQX42->State().regs.at(sim::kRegRelays), 0x03u);
    EXPECT_EQ(simCrc->State().regs.at(sim::kRegOutputs), 0x03u);

    // While closing nothing is started, and the change counts as handled.
    bus.SetClosing(true);
    qx42->SetChanelState(2, 0, 1);
    bus.SendOutChannels();
    EXPECT_FALSE(control.IsLinked());
    EXPECT_FALSE(AnyChanged(qx42));
}

TEST_F(PtpipRelaysTest, DeviceOnAPortThatDoesNotExistGetsItsCommandBoundButNotStarted)
{
    Start(true);
    bus.DelAll();  // no ports at all now
    qx42->SetChanelState(2, 0, 2);
    qx72->SetChanelState(2, 0, 2);
    bus.SendOutChannels();
    LCPTPIPCommand& control = qx42->GetOutputControl();
    EXPECT_FALSE(control.IsLinked());
    EXPECT_EQ(control.GetDevice(), qx42);
    EXPECT_FALSE(AnyChanged(qx42));
    EXPECT_FALSE(AnyChanged(qx72));
    EXPECT_TRUE(sub.notes.empty());
    qx42->RemoveCommand(&control);
}

namespace {

// Records, at every notice of a channel, its state and its time-out byte.
class TimeoutWnd : public CWnd {
public:
    TimeoutWnd() { CreateHandle(); }
    ~TimeoutWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != devtest::kChanelMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto* c = reinterpret_cast<LCPTPIPDeviceChanel*>(lParam);
        seen.push_back({c->m_dwState, c->m_btTimeout});
        return 0;
    }
    std::vector<std::pair<DWORD, BYTE>> seen;
};

class PtpipAutoOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.LoadModel(bus);  // the sample: the siren goes off 5 s after the gate alarm
        dev = inst.Device(bus, kQX42);
        ASSERT_NE(dev, nullptr);
        dev->SetChanelState(0, 0, 2);
        dev->SetChanelState(1, 0, 2);
        record.m_hWnd = wnd.GetSafeHwnd();
        Siren()->Subscribe(&record);
    }
    LCPTPIPDeviceChanel* Siren() { return dev->GetChanel(2, 0); }
    // Runs the switch-off n times; true when the siren stayed on throughout.
    bool StaysOn(int n)
    {
        for (int i = 0; i < n; ++i) {
            bus.ProcessAutoOff();
            if (Siren()->m_dwState != 2)
                return false;
        }
        return true;
    }

    ptpiptest::Installation inst;
    LCPTPIP bus;
    LCPTPIPDevice* dev = nullptr;
    TimeoutWnd wnd;
    LCHWNDMessage record{nullptr, devtest::kChanelMessage, 0};
};

}  // namespace

TEST_F(PtpipAutoOffTest, OutputSwitchedOnByAnAlarmGoesOffAfterItsTime)
{
    dev->SetChanelState(1, 0, 3);  // the gate's alarm switches the siren on
    ASSERT_EQ(Siren()->m_dwState, 2u);
    EXPECT_EQ(Siren()->m_dwAutoOffCountdown, 5u);
    dev->SetChanelState(1, 0, 2);  // the alarm ends; the siren stays on
    wnd.seen.clear();
    EXPECT_TRUE(StaysOn(4));
    bus.ProcessAutoOff();
    EXPECT_EQ(Siren()->m_dwState, 1u);
    EXPECT_EQ(Siren()->m_dwAutoOffCountdown, 0u);
    EXPECT_EQ(wnd.seen, (std::vector<std::pair<DWORD, BYTE>>{{1, 1}}));  // seen as a switch-off by time-out
    EXPECT_EQ(Siren()->m_btTimeout, 0);
    bus.ProcessAutoOff();  // nothing left to count
    EXPECT_EQ(wnd.seen.size(), 1u);
}

TEST_F(PtpipAutoOffTest, OutputStaysOnWhileAControllingSegmentIsInAlarm)
{
    dev->SetChanelState(1, 0, 3);
    EXPECT_TRUE(StaysOn(5));
    EXPECT_EQ(Siren()->m_dwAutoOffCountdown, 1u);
    EXPECT_TRUE(StaysOn(3));
    dev->SetChanelState(1, 0, 2);  // the last alarm ends
    bus.ProcessAutoOff();
    EXPECT_EQ(Siren()->m_dwState, 1u);
}

TEST_F(PtpipAutoOffTest, OutputWithoutCountdownIsLeftAlone)
{
    Siren()->m_btManual = 1;
    dev->SetChanelState(2, 0, 2);  // switched on by hand: no countdown
    EXPECT_TRUE(StaysOn(10));
    EXPECT_EQ(Siren()->m_btManual, 1);
}
