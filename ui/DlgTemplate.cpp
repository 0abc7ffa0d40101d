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
const char* const kRadioGroup = "vesk_radio_group";

// An auto radio button: a click checks it and clears the other buttons of its group (the siblings
// with the same group number); a click on the checked one leaves it checked. Exclusivity is kept
// here rather than by Qt, so that the check API can also clear every button of a group.
class DlgRadioButton : public QRadioButton {
public:
    DlgRadioButton(const QString& text, QWidget* parent, int group) : QRadioButton(text, parent)
    {
        setAutoExclusive(false);
        setProperty(kRadioGroup, group);
    }

protected:
    void nextCheckState() override
    {
        if (isChecked())
            return;
        setChecked(true);
        if (!parentWidget())
            return;
        const QVariant group = property(kRadioGroup);
        for (QRadioButton* other : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->property(kRadioGroup) == group)
                other->setChecked(false);
    }
};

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

std::vector<int> DlgRadioGroups(const DlgTemplate& tpl)
{
    std::vector<int> groups;
    groups.reserve(tpl.items.size());
    int group = 0;
    for (const DlgItem& item : tpl.items) {
        if (item.style & WS_GROUP)
            ++group;
        groups.push_back(group);
    }
    return groups;
}

QWidget* CreateDlgItemWidget(const DlgItem& item, const RECT& px, QWidget* parent, int radioGroup)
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
    case DlgCtl::RadioButton: w = new DlgRadioButton(text, parent, radioGroup); break;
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
