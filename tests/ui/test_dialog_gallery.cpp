// Reference dialogs made from templates, rendered offscreen into build/screenshots/gallery-*.png, and
// the geometry and colours that every dialog built on them inherits.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/CEdit.h"
#include "ui/CToolTipCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/LCDBTableCtrl.h"
#include "ui/LCDialog.h"
#include "ui/LCListCtrl.h"
#include "ui/LCSliderCtrl.h"
#include "ui/LCStaticGraph.h"
#include "ui/LCTabCtrl.h"

namespace {
// Opaque #F0F0F0. The alpha byte must be FF because pixels are compared as whole QRgb values, and
// an RGB32 image reports its pixels as opaque.
constexpr QRgb kFace = 0xFFF0F0F0;

// Renders the widget with its children offscreen. The fixed RGB32 format makes pixel comparisons
// independent of the format the platform grabs in.
QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// ASSERT_TRUE needs a function returning void, and a failure leaves this function but not its
// caller: the test goes on to its pixel checks even if the picture could not be written.
void SaveShot(const QImage& img, const char* name)
{
    const QString dir = QStringLiteral(VESK_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(img.save(dir + QStringLiteral("/gallery-") + QLatin1String(name) + QStringLiteral(".png")));
}

// The columns holding text-coloured (dark) pixels of a control's image, left and right.
std::pair<int, int> InkColumns(const QImage& img)
{
    // The start values are out of range on purpose, so that the first dark pixel replaces both. An
    // image without dark pixels gives {width, -1}.
    int left = img.width(), right = -1;
    // Three pixels on each side are skipped so that the control's frame does not count as ink.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            if (qGray(img.pixel(x, y)) < 96) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The operator panel: labels, a drop-down combo, edits, a slider with its tip, two radio groups, a
// check box in a group box, an etched line and OK / Cancel, in dialog units as the templates give them.
constexpr UINT kPanel = 9141;
// Ids without a value count on from the one before: kRadA2 is 1161, kRadB1 is 1162 and kRadB2 is
// 1163.
enum : UINT {
    kCombo = 1081,
    kRoEdit = 1090,
    kEdit = 1091,
    kSlider = 1558,
    kRadA1 = 1160,
    kRadA2,
    kRadB1,
    kRadB2,
    kCheck = 1170,
    kCheckGroup = 1171,
};

void RegisterPanel()
{
    DlgTemplate t;
    t.id = kPanel;
    t.caption = "Пульт";
    t.cx = 216;
    t.cy = 200;
    // The order of the items matters. WS_GROUP starts a new group that runs up to the next item
    // with WS_GROUP, so kRadA1 and kRadA2 form one radio group and kRadB1 and kRadB2 another.
    // Taking the flag from kRadB1 and the group box before it would join all four. The styles in
    // the last column reach the controls: the test reads back the centred and right-aligned edits.
    t.items = {
        {DlgCtl::Static, 2001, "Канал:", 10, 27, 100, 8},
        {DlgCtl::ComboBox, kCombo, "", 161, 25, 50, 80, WS_TABSTOP},
        {DlgCtl::Static, 2002, "Порог:", 10, 45, 100, 8},
        {DlgCtl::Edit, kRoEdit, "12,5", 161, 43, 50, 12, ES_READONLY | ES_CENTER},
        {DlgCtl::Static, 2003, "Номер:", 10, 61, 80, 8},
        {DlgCtl::Edit, kEdit, "42", 100, 59, 111, 12, ES_RIGHT},
        {DlgCtl::Static, 2004, "Состояние: норма", 10, 77, 201, 8, SS_CENTER},
        {DlgCtl::Static, 2005, "", 4, 90, 207, 1, SS_ETCHEDHORZ},
        {DlgCtl::Slider, kSlider, "", 10, 100, 150, 15, TBS_TOOLTIPS},
        {DlgCtl::GroupBox, 2006, "Режим", 10, 120, 95, 42},
        {DlgCtl::RadioButton, kRadA1, "Охрана", 16, 132, 80, 10, WS_GROUP},
        {DlgCtl::RadioButton, kRadA2, "Снят", 16, 146, 80, 10},
        {DlgCtl::GroupBox, 2007, "Выход", 111, 120, 100, 42, WS_GROUP},
        {DlgCtl::RadioButton, kRadB1, "Первый", 117, 132, 80, 10, WS_GROUP},
        {DlgCtl::RadioButton, kRadB2, "Второй", 117, 146, 80, 10},
        {DlgCtl::GroupBox, kCheckGroup, "Звук", 10, 164, 95, 30, WS_GROUP},
        {DlgCtl::CheckBox, kCheck, "Включён", 16, 177, 80, 10},
        {DlgCtl::DefPushButton, IDOK, "OK", 111, 178, 48, 14, WS_GROUP},
        {DlgCtl::PushButton, IDCANCEL, "Отмена", 163, 178, 48, 14},
    };
    RegisterDlgTemplate(t);
}

// Records command ids instead of acting on them, so a test can see what a key or click produced
// while the dialog stays open.
class PanelDlg : public LCDialog {
public:
    PanelDlg() : LCDialog(kPanel) {}
    LCSliderCtrl m_slider;
    std::vector<UINT> commands;

protected:
    BOOL OnInitDialog() override
    {
        // The slider object has to be attached to the template's control before its range and
        // position can be set. The position 40 lies within the range 0 to 100 set just before.
        m_slider.SubclassDlgItem(kSlider, this);
        m_slider.SetRange(0, 100);
        m_slider.SetPos(40);
        return LCDialog::OnInitDialog();
    }
    // The base class is not called, so OK and Cancel do not close the dialog in the middle of a
    // test.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// Gives the Qt widget behind a control. The result is null both for an id the dialog does not have
// and for a widget of another class, so one null check covers both.
template <class W>
W* Item(CDialogEx& dlg, UINT id)
{
    CWndWidget* wnd = dlg.GetDlgItem(id);
    return wnd ? qobject_cast<W*>(wnd->GetWidget()) : nullptr;
}

TEST(DialogGallery, OperatorPanel)
{
    EnsureGdiTestApp();
    RegisterPanel();
    PanelDlg dlg;
    ASSERT_TRUE(dlg.Create(kPanel));
    QWidget* face = dlg.GetWidget();
    auto* combo = Item<QComboBox>(dlg, kCombo);
    auto* ro = Item<QLineEdit>(dlg, kRoEdit);
    auto* edit = Item<QLineEdit>(dlg, kEdit);
    ASSERT_TRUE(combo && ro && edit);
    combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    combo->setCurrentIndex(0);

    // The closed combo takes its own height; the template's 80 units are its list's.
    EXPECT_EQ(combo->height(), combo->sizeHint().height());
    // Taken as the closed height, 80 units from y = 25 would reach down to 105 and cover the edit
    // that starts at 43.
    EXPECT_LT(combo->geometry().bottom(), ro->geometry().top());
    EXPECT_GT(combo->maxVisibleItems(), 1);

    // Two groups, each exclusive within itself only.
    auto click = [&](UINT id) { Item<QAbstractButton>(dlg, id)->click(); };
    // The order is what makes this a test: kRadA1 is clicked last, and in a single group of four
    // that click would also clear kRadB2.
    click(kRadA2);
    click(kRadB2);
    click(kRadA1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadA1), 1u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadA2), 0u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadB1), 0u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadB2), 1u);
    dlg.CheckDlgButton(kCheck, BST_CHECKED);

    // OK is the default button, and Enter is its command.
    auto* ok = Item<QPushButton>(dlg, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(Item<QPushButton>(dlg, IDCANCEL)->isDefault());
    // Drops the ids recorded by the clicks above, so that the comparison below sees Enter alone.
    dlg.commands.clear();
    // The key goes to the dialog's own widget and not to the button, so it is the dialog that has
    // to find its default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(face, &enter);
    EXPECT_EQ(dlg.commands, (std::vector<UINT>{IDOK}));

    // The window must be shown and its pending events handled before global positions and the
    // slider's tip can be measured.
    dlg.ShowWindow(SW_SHOW);
    QApplication::processEvents();

    // The value tip, shown the first time, sits 2 px above the slider.
    dlg.m_slider.GetSlider()->setSliderDown(true);
    CToolTipCtrl* tip = dlg.m_slider.GetToolTips();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->IsShown());
    QWidget* tipWidget = tip->GetWidget();
    const QPoint sliderTop = dlg.m_slider.GetSlider()->mapToGlobal(QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. Adding 1 gives the
    // first row below the tip and adding 2 the gap: a bottom of 97 puts the slider's top at 100.
    EXPECT_EQ(tipWidget->geometry().bottom() + 1 + 2, sliderTop.y());

    QImage img = Grab(face);
    {
        // The tip is a window of its own: drawn into the picture where it stands.
        QPainter p(&img);
        // The tip's position is in screen coordinates, so the dialog's own origin is subtracted to
        // get a place in the picture. The inner block ends the painter before the image is saved
        // and read.
        p.drawImage(tipWidget->pos() - face->mapToGlobal(QPoint(0, 0)), Grab(tipWidget));
    }
    SaveShot(img, "panel");

    // Dialogs and controls on one face; the check box lays no band of its own over its group box.
    EXPECT_EQ(img.pixel(2, 2), kFace);
    QWidget* check = Item<QWidget>(dlg, kCheck);
    EXPECT_EQ(img.pixel(check->geometry().right() - 1, check->geometry().center().y()), kFace);
    QWidget* checkGroup = Item<QWidget>(dlg, kCheckGroup);
    EXPECT_EQ(img.pixel(checkGroup->geometry().right() - 4, check->geometry().center().y()), kFace);

    // The read-only edit on the face with its text centred; the editable one white and right-aligned.
    const QImage roImg = Grab(ro);
    // Column 4 at mid-height lies inside the frame and left of the centred text, so it shows the
    // background.
    EXPECT_EQ(roImg.pixel(4, roImg.height() / 2), kFace);
    const auto [roLeft, roRight] = InkColumns(roImg);
    EXPECT_NEAR((roLeft + roRight) / 2, roImg.width() / 2, 3);
    const QImage editImg = Grab(edit);
    EXPECT_EQ(editImg.pixel(4, editImg.height() / 2), 0xFFFFFFFFu);
    // Right-aligned text of two digits has its leftmost dark column in the last quarter of the
    // edit.
    EXPECT_GT(InkColumns(editImg).first, editImg.width() * 3 / 4);
    // Lets go of the slider pressed above before its window is destroyed.
    dlg.m_slider.GetSlider()->setSliderDown(false);
    dlg.DestroyWindow();
}

// A dialog with a tab control and two child pages from their own templates.
constexpr UINT kTabs = 9142, kPage1 = 9143, kPage2 = 9144, kTab = 1541;

// Registers the dialog and its two pages, all in pixels. The second page starts as a copy of the
// first and so shares its size, units and WS_CHILD style; its id, caption and items are then
// replaced.
void RegisterTabs()
{
    DlgTemplate t;
    t.id = kTabs;
    t.caption = "Фильтр";
    t.cx = 320;
    t.cy = 230;
    t.pixels = true;
    t.items = {
        {DlgCtl::TabControl, kTab, "", 10, 10, 300, 180},
        {DlgCtl::DefPushButton, IDOK, "OK", 150, 198, 75, 24},
        {DlgCtl::PushButton, IDCANCEL, "Отмена", 235, 198, 75, 24},
    };
    RegisterDlgTemplate(t);
    DlgTemplate p1;
    p1.id = kPage1;
    p1.caption = "Время";
    p1.cx = 290;
    p1.cy = 140;
    p1.pixels = true;
    // Makes the page a child inside the dialog. The test relies on it when it expects isWindow()
    // to be false.
    p1.style = WS_CHILD;
    p1.items = {
        {DlgCtl::Static, 2101, "С:", 10, 14, 40, 16},
        {DlgCtl::Edit, 2102, "01.12.2026", 60, 10, 120, 22, ES_CENTER},
        {DlgCtl::Static, 2103, "По:", 10, 44, 40, 16},
        {DlgCtl::Edit, 2104, "19.12.2026", 60, 40, 120, 22, ES_READONLY | ES_CENTER},
    };
    RegisterDlgTemplate(p1);
    DlgTemplate p2 = p1;
    p2.id = kPage2;
    p2.caption = "Каналы";
    p2.items = {
        {DlgCtl::RadioButton, 2201, "Все", 10, 10, 120, 20, WS_GROUP},
        {DlgCtl::RadioButton, 2202, "Выбранные", 10, 34, 120, 20},
        {DlgCtl::CheckBox, 2203, "Только тревоги", 10, 64, 160, 20, WS_GROUP},
    };
    RegisterDlgTemplate(p2);
}

// Holds the tab control and both pages as members, so the pages live as long as the dialog object.
class TabsDlg : public LCDialog {
public:
    TabsDlg() : LCDialog(kTabs) {}
    LCTabCtrl m_tab;
    CDialogEx m_page1{kPage1}, m_page2{kPage2};

protected:
    BOOL OnInitDialog() override
    {
        // The order is fixed: the tab control is attached first, and the pages are created before
        // AddPage, which takes their window handles. Selecting tab 0 comes last, when both pages
        // are known.
        m_tab.SubclassDlgItem(kTab, this);
        m_page1.Create(kPage1, this);
        m_page2.Create(kPage2, this);
        m_tab.AddPage(m_page1.m_hWnd);
        m_tab.AddPage(m_page2.m_hWnd);
        // Set while the page is not the selected one; the test checks after switching tabs that
        // the choice has survived.
        m_page2.CheckRadioButton(2201, 2202, 2202);
        m_tab.SelectTab(0);
        return LCDialog::OnInitDialog();
    }
};

TEST(DialogGallery, TabControlWithChildPages)
{
    EnsureGdiTestApp();
    RegisterTabs();
    TabsDlg dlg;
    ASSERT_TRUE(dlg.Create(kTabs));
    dlg.ShowWindow(SW_SHOW);
    QApplication::processEvents();
    QWidget* face = dlg.GetWidget();
    QWidget* page1 = dlg.m_page1.GetWidget();
    QWidget* page2 = dlg.m_page2.GetWidget();
    ASSERT_TRUE(page1 && page2);

    // The pages are children of the dialog, on the tab control's display area.
    for (QWidget* page : {page1, page2}) {
        EXPECT_FALSE(page->isWindow());
        EXPECT_EQ(page->parentWidget(), face);
    }
    // The client rectangle is in the tab control's own coordinates, and AdjustRect with FALSE
    // shrinks it to the display area. The pages are children of the dialog and not of the tab
    // control, so the control's position is added before comparing.
    RECT area;
    dlg.m_tab.GetClientRect(&area);
    dlg.m_tab.AdjustRect(FALSE, &area);
    const QPoint tabAt = dlg.m_tab.GetWidget()->pos();
    EXPECT_EQ(page1->geometry(), QRect(tabAt.x() + area.left, tabAt.y() + area.top, RectWidth(area), RectHeight(area)));
    EXPECT_EQ(dlg.m_tab.GetWindowText(), "");
    EXPECT_EQ(dlg.m_tab.GetItemCount(), 2);

    EXPECT_TRUE(page1->isVisible());
    EXPECT_FALSE(page2->isVisible());
    const QImage first = Grab(face);
    SaveShot(first, "tabs-1");

    // The frame round the display area: light at the left edge, dark at the right, face inside.
    const int midY = tabAt.y() + (area.top + area.bottom) / 2;
    const QRgb left = first.pixel(tabAt.x(), midY);
    const QRgb right = first.pixel(tabAt.x() + dlg.m_tab.GetWidget()->width() - 1, midY);
    EXPECT_NE(left, kFace);
    EXPECT_NE(right, kFace);
    EXPECT_LT(qGray(right), qGray(left));
    // One pixel in from the left and near the bottom, where the first page has no controls: its
    // last edit ends at y = 62 of the page.
    EXPECT_EQ(first.pixel(tabAt.x() + area.left + 1, tabAt.y() + area.bottom - 2), kFace);

    // Selecting the second tab raises its page.
    dlg.m_tab.SelectTab(1);
    QApplication::processEvents();
    EXPECT_FALSE(page1->isVisible());
    EXPECT_TRUE(page2->isVisible());
    EXPECT_EQ(dlg.m_page2.IsDlgButtonChecked(2202), 1u);
    SaveShot(Grab(face), "tabs-2");
    // The pages go before the dialog, whose widget is their parent.
    dlg.m_page1.DestroyWindow();
    dlg.m_page2.DestroyWindow();
    dlg.DestroyWindow();
}

// A report list and a table list over it, autosized to the visible area.
constexpr UINT kLists = 9145, kReport = 1200, kTable = 1201;

// Attaches two list objects to the template's controls. The table list shows m_data, which the
// test fills and hands over by pointer, so the data has to outlive its use by the list.
class ListsDlg : public LCDialog {
public:
    ListsDlg() : LCDialog(kLists) {}
    LCListCtrl m_report;
    LCDBTableCtrl m_table;
    LCDBTable m_data{16, FALSE, TRUE};

protected:
    BOOL OnInitDialog() override
    {
        m_report.SubclassDlgItem(kReport, this);
        m_table.SubclassDlgItem(kTable, this);
        return LCDialog::OnInitDialog();
    }
};

TEST(DialogGallery, ListsAutosizeWithoutAHorizontalBar)
{
    EnsureGdiTestApp();
    DlgTemplate t;
    t.id = kLists;
    t.caption = "Списки";
    t.cx = 400;
    t.cy = 330;
    t.pixels = true;
    t.items = {
        {DlgCtl::ListView, kReport, "", 10, 10, 380, 150, LVS_REPORT},
        {DlgCtl::ListView, kTable, "", 10, 170, 380, 150, LVS_REPORT | LVS_OWNERDATA},
    };
    RegisterDlgTemplate(t);
    ListsDlg dlg;
    ASSERT_TRUE(dlg.Create(kLists));

    // Three columns of 60 px take 180 of the 380 px, so the columns have to be widened to fill the
    // list.
    dlg.m_report.InsertColumn(0, "Время", LVCFMT_LEFT, 60);
    dlg.m_report.InsertColumn(1, "Канал", LVCFMT_LEFT, 60);
    dlg.m_report.InsertColumn(2, "Событие", LVCFMT_LEFT, 60);
    // 20 rows in 150 px would leave 7.5 px for each.
    for (int i = 0; i < 20; ++i) {  // more rows than fit: a vertical bar
        dlg.m_report.InsertItem(i, "12:00:00");
        dlg.m_report.SetItemText(i, 1, "Канал 1");
        dlg.m_report.SetItemText(i, 2, i % 2 ? "Тревога" : "Норма");
    }
    // Sized after the rows are in, because the vertical bar they bring narrows the visible area.
    ASSERT_TRUE(dlg.m_report.AutoSizeColumns());

    LCDBTable& data = dlg.m_data;
    // The fields are defined before the first record, and AddRecord returns the index under which
    // the new record is then filled.
    data.InternalInit();
    data.AddField("Name", LCDB_SZ, "Имя");
    data.AddField("Count", LCDB_U32, "Число");
    for (int i = 0; i < 3; ++i) {
        const DWORD r = data.AddRecord();
        data[r][0].SetValueAsSZ("вход");
        data[r][1].SetValueAsU32(static_cast<DWORD>(i));
    }
    dlg.m_table.SetData(&data);
    // This column comes first and takes index 0, which puts Name at 1 and Count at 2.
    // GetItemText(1, 1) below therefore reads the name in the second row.
    ASSERT_TRUE(dlg.m_table.InsCol(LCDBCTRL_SRC_NUMBER));
    ASSERT_TRUE(dlg.m_table.AddCol("Name", 1));
    ASSERT_TRUE(dlg.m_table.AddCol("Count", 1));
    dlg.m_table.Refresh(true);
    ASSERT_TRUE(dlg.m_table.AutoSizeColumns());
    EXPECT_EQ(dlg.m_table.GetItemCount(), 3);  // owner data, as the template's style says
    EXPECT_EQ(dlg.m_table.GetItemText(1, 1), "вход");

    dlg.ShowWindow(SW_SHOW);
    QApplication::processEvents();
    // The casts give both lists one pointer type, which the braced list of the loop needs.
    for (LCListCtrl* list : {static_cast<LCListCtrl*>(&dlg.m_report), static_cast<LCListCtrl*>(&dlg.m_table)}) {
        QTreeView* view = list->GetView();
        ASSERT_NE(view, nullptr);
        int total = 0;
        for (int c = 0; c < list->GetHeaderItemCount(); ++c)
            total += list->GetColumnWidth(c);
        // Nothing to scroll sideways: the last column fills the visible area exactly.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        // The widths are compared twice, as Qt's header has them and as the list class reports
        // them, so the two views of the columns cannot drift apart unnoticed.
        EXPECT_EQ(view->header()->length(), view->viewport()->width());
        EXPECT_EQ(total, view->viewport()->width());
    }
    // Confirms that the report list really had a vertical bar, so the width check above covered
    // the narrowed case.
    EXPECT_GT(dlg.m_report.GetView()->verticalScrollBar()->maximum(), 0);
    SaveShot(Grab(dlg.GetWidget()), "lists");
    dlg.DestroyWindow();
}

// The graph in a dialog takes the dialog's font; its readouts keep even letter gaps.
TEST(DialogGallery, GraphWithTheDialogFont)
{
    EnsureGdiTestApp();
    DlgTemplate t;
    t.id = 9146;
    t.caption = "График";
    t.cx = 340;
    t.cy = 200;
    t.pixels = true;
    t.items = {
        {DlgCtl::Picture, 1001, "кнопка мыши", 10, 10, 320, 180},
    };
    RegisterDlgTemplate(t);
    CDialogEx dlg(t.id);
    ASSERT_TRUE(dlg.Create(t.id));
    EXPECT_EQ(dlg.GetDlgItem(1001)->GetWindowText(), "кнопка мыши");  // the picture item's text
    LCStaticGraph graph;
    // The template's control must exist before the graph can be attached to it, so this follows
    // Create.
    ASSERT_TRUE(graph.SubclassDlgItem(1001, &dlg));
    // The family and size come from the dialog, while the hinting is the graph's own choice.
    EXPECT_EQ(graph.GetFont().family(), dlg.GetWidget()->font().family());
    EXPECT_EQ(graph.GetFont().pointSize(), dlg.GetWidget()->font().pointSize());
    EXPECT_EQ(graph.GetFont().hintingPreference(), QFont::PreferFullHinting);
    graph.m_nMin = 0;
    graph.m_nMax = 255;
    graph.SetCapacity(280);
    graph.m_nXMajorStep = 50;
    graph.m_nYMajor = 5;
    graph.m_strXName = "t,с";
    graph.m_strYName = "кнопка мыши";
    std::vector<BYTE> ramp;
    // A sawtooth over the full axis range of 0 to 255: i = 51 gives 255 and i = 52 gives 260 % 256
    // = 4. The 200 values stay below the capacity of 280.
    for (int i = 0; i < 200; ++i)
        ramp.push_back(static_cast<BYTE>((i * 5) % 256));
    graph.AddValues(ramp.data(), static_cast<DWORD>(ramp.size()));
    graph.SetWindowText("кнопка мыши");
    // Paused and with a hover position, so that the saved picture shows these states too.
    graph.m_bPaused = 1;
    graph.SetHover(1, 150, 60);
    dlg.ShowWindow(SW_SHOW);
    QApplication::processEvents();
    SaveShot(Grab(dlg.GetWidget()), "graph");
    graph.DestroyWindow();
    dlg.DestroyWindow();
}
}  // namespace

