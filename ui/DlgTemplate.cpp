#include "ui/DlgTemplate.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTreeView>
#include <map>

#include "ui/CSpinButtonCtrl.h"
#include "ui/WinUI.h"

namespace {
std::map<UINT, DlgTemplate>& Registry()
{
    static std::map<UINT, DlgTemplate> registry;
    return registry;
}

}  // namespace

void RegisterDlgTemplate(const DlgTemplate& tpl) { Registry()[tpl.id] = tpl; }

const DlgTemplate* FindDlgTemplate(UINT id)
{
    const auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : &it->second;
}

DlgBaseUnits GetDlgBaseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DlgBaseUnits u{(w / 26 + 1) / 2, fm.height()};
    if (u.x <= 0)
        u.x = 1;
    if (u.y <= 0)
        u.y = 1;
    return u;
}

RECT DlgUnitsToPixels(const DlgBaseUnits& units, int x, int y, int cx, int cy)
{
    const int left = MulDiv(x, units.x, 4);
    const int top = MulDiv(y, units.y, 8);
    return RECT{left, top, left + MulDiv(cx, units.x, 4), top + MulDiv(cy, units.y, 8)};
}

QWidget* CreateDlgItemWidget(const DlgItem& item, const RECT& px, QWidget* parent)
{
    const QString text = QtFromCp1251(item.text);
    QWidget* w = nullptr;
    switch (item.kind) {
    case DlgCtl::PushButton:
    case DlgCtl::DefPushButton: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);
        w = b;
        break;
    }
    case DlgCtl::CheckBox: w = new QCheckBox(text, parent); break;
    case DlgCtl::RadioButton: w = new QRadioButton(text, parent); break;
    case DlgCtl::GroupBox: w = new QGroupBox(text, parent); break;
    case DlgCtl::Static: w = new QLabel(text, parent); break;
    case DlgCtl::Edit: w = new QLineEdit(text, parent); break;
    case DlgCtl::MultiLineEdit: w = new QPlainTextEdit(text, parent); break;
    case DlgCtl::ListBox: w = new QListWidget(parent); break;
    case DlgCtl::ComboBox: w = new QComboBox(parent); break;
    case DlgCtl::ComboBoxEdit: {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        w = c;
        break;
    }
    case DlgCtl::ListView: w = new QTreeView(parent); break;  // the list control brings its own model
    case DlgCtl::TabControl: w = new QTabBar(parent); break;
    case DlgCtl::Slider: w = new QSlider(Qt::Horizontal, parent); break;
    case DlgCtl::Spin: w = CreateSpinButtonWidget(parent); break;
    case DlgCtl::Picture:
    case DlgCtl::Custom: w = new QWidget(parent); break;
    }
    w->setGeometry(px.left, px.top, RectWidth(px), RectHeight(px));
    if (item.style & WS_DISABLED)
        w->setEnabled(false);
    return w;
}
