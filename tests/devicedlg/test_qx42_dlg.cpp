// The QX42 and QX71 information panels: the module number of either serial kind, every input in
// the channel list, the output rows hidden whatever the outputs do, the state fields following
// the selected channel, the class table's rows of the new dialogs, and the image.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "devicedlg/SCDeviceDlgClasses.h"
#include "tests/devicedlg/TesmorinQX3xDlgKit.h"

using namespace dlgtest;

namespace {

using QX42 = SCPTPIP_Tesmorin_M_QX42_Dlg;

// Checks the QX42 and QX71 panels, which share one template, and then the class table that creates
// the dialogs by name. The fixture tests open a panel on a segment, set channel states directly on
// the bound device and read the texts back from the dialog's items. Selecting another channel
// starts a refresh, so those steps wait for WaitRefreshed before they read anything. The two plain
// tests need no simulated module and only create dialogs.
class QX42Test : public TesmorinQX3xDlgTest {
protected:
    bool AnyOutputRowShown()
    {
        // The scan relies on the output rows having consecutive ids, with IdOutputs as the last
        // one included. Every id in that range must exist in the template, because the item is
        // dereferenced unchecked.
        for (UINT id = QX42::IdFirstOutputRow; id <= QX42::IdOutputs; ++id)
            if (!dlg->FindItem(id)->GetWidget()->isHidden())
                return true;
        return false;
    }
};

TEST(QX42Number, LongForA1B8ModulesShortOtherwise)
{
    // There is no fixture here, so the application object is set up before the dialog is
    // constructed.
    dlgtest::App();
    QX42 dlg;
    struct Case {
        DWORD serial;
        const char* text;
    };
    // The upper word decides the form: 0xA1B8 gives all eight digits, anything else just the low
    // word as four. So 0xA1B30034 becomes "0034" although it differs from the long kind in a
    // single digit, and 0x0000000A is padded to "000A".
    for (const Case& c : {Case{0xA1B80012, "A1B80012"}, Case{0x00710034, "0034"}, Case{0xA1B30034, "0034"},
                          Case{0x00004201, "4201"}, Case{0xA1B8FFFF, "A1B8FFFF"}, Case{0x0000000A, "000A"}})
        EXPECT_EQ(dlg.FormatSerial(c.serial), c.text) << std::hex << c.serial;
}

TEST_F(QX42Test, PanelsOfBothTypes)
{
    struct Case {
        bool qx71;
        const char* segment;
        const char* number;
        const char* title;
        int inputs;
    };
    // The first two rows use the same dialog class on modules of different serial kinds, which
    // covers both number forms through a real device record.
    for (const Case& c : {Case{false, "Пост: QX42", "A1B80012", "Тесморин-М QX42", 4},
                          Case{false, "Ворота: калитка", "4201", "Тесморин-М QX42", 4},
                          Case{true, "Пост: QX71", "0034", "Тесморин-М QX71", 2}}) {
        // From the second round on, the previous dialog is still open. Its commands are aborted,
        // pumping until AbortCommands reports success, and its window is destroyed before Make
        // replaces it.
        if (dlg) {
            bustest::PumpUntil([&] { return dlg->AbortCommands(); });
            dlg->DestroyWindow();
        }
        if (c.qx71)
            Make<SCPTPIP_Tesmorin_M_QX71_Dlg>();
        else
            Make<QX42>();
        EXPECT_EQ(dlg->GetTemplateID(), 702);
        Open(c.segment, true);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), c.segment);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), c.number);
        EXPECT_EQ(dlg->GetWindowText(), c.title);
        EXPECT_EQ(dlg->GetChanelList().GetCount(), c.inputs);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
        EXPECT_FALSE(AnyOutputRowShown()) << c.segment;
        ASSERT_NE(dlg->GetBoundStatePoll(), nullptr);
    }
}

TEST_F(QX42Test, StateFieldsFollowTheSelectedChannel)
{
    Make<QX42>();
    Open("Пост: QX42", true);
    LCPTPIPDevice* device = dlg->GetRecord().device;
    device->SetChanelState(LCPTPIPDevice::KindDevice, 0, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), "неисправность");
    device->SetChanelState(LCPTPIPDevice::KindDevice, 0, 1);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), "норма");
    device->SetChanelState(LCPTPIPDevice::KindInput, 0, 3);
    // Input 2 changes while input 1 is selected, so the field must keep input 1's alarm. The state
    // 4 set here is what the field shows once input 2 is picked below.
    device->SetChanelState(LCPTPIPDevice::KindInput, 1, 4);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "тревога");

    Pick(dlg->GetChanelList(), 1);
    ASSERT_TRUE(WaitRefreshed());
    EXPECT_EQ(dlg->GetRecord().index, 1);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Пост: QX42 вход 2");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "неисправность - замыкание");
    device->SetChanelState(LCPTPIPDevice::KindInput, 0, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "неисправность - замыкание");
    device->SetChanelState(LCPTPIPDevice::KindInput, 1, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), "норма");
    // Input 3 has no segment.
    Pick(dlg->GetChanelList(), 2);
    ASSERT_TRUE(WaitRefreshed());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), SCDeviceDlg::kNoSegment);
    // Whatever the outputs do, their rows stay hidden.
    device->SetChanelState(LCPTPIPDevice::KindOutput, 0, 2);
    EXPECT_FALSE(AnyOutputRowShown());
}

TEST_F(QX42Test, Image)
{
    SkipImagesUnderTsan();
    Make<QX42>();
    Open("Пост: QX42", true);
    dlg->GetRecord().device->SetChanelState(LCPTPIPDevice::KindDevice, 0, 1);
    dlg->GetRecord().device->SetChanelState(LCPTPIPDevice::KindInput, 0, 2);
    FrameShot("devicedlg_qx42.png");
}

}  // namespace

TEST(TesmorinQX3xDlgClasses, TheClassTableMakesEveryPanel)
{
    dlgtest::App();
    struct Row {
        const char* className;
        const char* type;
        WORD tmpl;
    };
    const Row rows[] = {{"SCPTPIP_Tesmorin_M_QX42_Dlg", "Тесморин-М QX42", 702},
                        {"SCPTPIP_Tesmorin_M_QX71_Dlg", "Тесморин-М QX71", 702},
                        {"SCPTPIP_Tesmorin_M_QX31_Dlg", "Тесморин-М QX31", 709},
                        {"SCPTPIP_Tesmorin_M_QX32_Dlg", "Тесморин-М QX32", 712}};
    for (const Row& r : rows) {
        // The pointer stays null when no table row carries the name, which the assertion below
        // reports with the class name.
        std::unique_ptr<SCDeviceDlg> d;
        for (const SCDeviceDlgClass& c : SCDeviceDlgClasses())
            if (std::string(c.className) == r.className)
                d = c.create();
        ASSERT_NE(d, nullptr) << r.className;
        EXPECT_TRUE(d->IsForDeviceType(r.type));
        EXPECT_TRUE(d->IsBusDialog());
        EXPECT_EQ(d->GetTemplateID(), r.tmpl);
        // The template number has to resolve to an existing template as well, since a dialog can
        // be constructed without its window ever being created.
        EXPECT_NE(FindDlgTemplate(r.tmpl), nullptr);
    }
}
