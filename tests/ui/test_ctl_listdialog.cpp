// A list control taken over from a dialog template.
#include <QItemSelectionModel>
#include <QTreeView>
#include <memory>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/CDialogEx.h"
#include "ui/CListCtrl.h"
#include "ui/DlgTemplate.h"

namespace {
constexpr UINT kTpl = 9131;
constexpr UINT kIdList = 1201;

// Puts one report-style list view in the template. Both tests call this, so the same id may be
// registered twice in one run.
void RegisterListTemplate()
{
    DlgTemplate t;
    t.id = kTpl;
    t.caption = "Список";
    t.cx = 300;
    t.cy = 200;
    t.pixels = true;
    t.items = {{DlgCtl::ListView, kIdList, "", 10, 10, 280, 180, LVS_REPORT}};
    RegisterDlgTemplate(t);
}
}  // namespace

TEST(CtlListDialogTest, TemplateListShowsTheControlsRows)
{
    EnsureGdiTestApp();
    RegisterListTemplate();
    CDialogEx dlg(kTpl);
    ASSERT_TRUE(dlg.Create(kTpl));
    CListCtrl list;
    // Ties the object to the control the dialog has already created; the view checked below
    // belongs to that control.
    ASSERT_TRUE(list.SubclassDlgItem(kIdList, &dlg));
    list.InsertColumn(0, "Имя", LVCFMT_LEFT, 100);
    list.InsertItem(0, "a");
    list.InsertItem(1, "b");
    QTreeView* view = list.GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->model(), nullptr);
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->columnCount(), 1);

    // Selecting in the view is the control's selection.
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // Searching from -1 starts before the first row, so row 0 is examined too and row 1 is the
    // first one found.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // The window goes while the list object still exists, the reverse of the order in the next
    // test.
    dlg.DestroyWindow();
}

TEST(CtlListDialogTest, ListObjectGoneBeforeItsTemplateView)
{
    EnsureGdiTestApp();
    RegisterListTemplate();
    CDialogEx dlg(kTpl);
    ASSERT_TRUE(dlg.Create(kTpl));
    // Held by pointer so that it can be destroyed before the dialog.
    auto list = std::make_unique<CListCtrl>();
    ASSERT_TRUE(list->SubclassDlgItem(kIdList, &dlg));
    list->InsertColumn(0, "Имя", LVCFMT_LEFT, 100);
    list->InsertItem(0, "a");
    list->InsertItem(1, "b");
    QTreeView* view = list->GetView();
    QAbstractItemModel* model = view->model();
    // Taken while the model still has two rows, because none are left once the list object is
    // gone.
    const QModelIndex second = model->index(1, 0);
    list.reset();
    // The view lives on with the dialog; nothing of it reaches the gone object.
    view->selectionModel()->setCurrentIndex(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The view still has a model to ask, but it is empty.
    EXPECT_EQ(view->model()->rowCount(), 0);
    dlg.DestroyWindow();
}
