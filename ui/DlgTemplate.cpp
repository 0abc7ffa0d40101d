#include "ui/DlgTemplate.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>
#include <algorithm>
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

#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/CTabCtrl.h"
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

// A group box as the templates draw it: an etched frame and its title on the dialog face, with no
// fill of its own (so the controls in it lie on the same face as the rest of the dialog).
class DlgGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics fm(font());
        const int top = fm.height() / 2;
        qDrawShadeRect(&p, 0, top, width(), height() - top, palette(), true, 1);
        if (title().isEmpty())
            return;
        const QRect text(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
        p.fillRect(text, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, title());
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

namespace {
const char* const kEditableBase = "vesk_editable_base";

class ReadOnlyFaceFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::ParentChange)
            if (auto* e = qobject_cast<QLineEdit*>(obj))
                Apply(e);
        return false;
    }
    static void Apply(QLineEdit* e)
    {
        QPalette p = e->palette();
        if (!e->property(kEditableBase).isValid())
            e->setProperty(kEditableBase, p.color(QPalette::Base));
        p.setColor(QPalette::Base, e->isReadOnly() ? p.color(QPalette::Window)
                                                   : e->property(kEditableBase).value<QColor>());
        e->setPalette(p);
    }
};

Qt::Alignment TextAlignment(DWORD style)
{
    // ES_CENTER / SS_CENTER and ES_RIGHT / SS_RIGHT share their bits.
    const Qt::Alignment h = (style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// The closed box takes its own height. The dropped list is sized by its item count, as the common
// controls do: up to 30 rows at once, whatever height the template gives.
constexpr int kComboMinVisible = 30;

void FitComboBox(QComboBox* c, const RECT& px)
{
    const int closed = c->sizeHint().height();
    c->setMaxVisibleItems(kComboMinVisible);
    c->setGeometry(px.left, px.top, RectWidth(px), closed);
}
}  // namespace

void FollowReadOnlyFace(QLineEdit* edit)
{
    if (!edit || edit->property(kEditableBase).isValid())
        return;
    edit->installEventFilter(new ReadOnlyFaceFilter(edit));
    ReadOnlyFaceFilter::Apply(edit);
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
        b->setDefault(item.kind == DlgCtl::DefPushButton);
        w = b;
        break;
    }
    case DlgCtl::CheckBox: w = new QCheckBox(text, parent); break;
    case DlgCtl::RadioButton: w = new DlgRadioButton(text, parent, radioGroup); break;
    case DlgCtl::GroupBox: w = new DlgGroupBox(text, parent); break;
    case DlgCtl::Static:
        if (item.style & SS_ETCHEDHORZ) {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            w = line;
        } else {
            auto* l = new QLabel(text, parent);
            l->setAlignment(TextAlignment(item.style));
            w = l;
        }
        break;
    case DlgCtl::Edit: {
        auto* e = new QLineEdit(text, parent);
        e->setAlignment(TextAlignment(item.style));
        e->setReadOnly(item.style & ES_READONLY);
        FollowReadOnlyFace(e);
        w = e;
        break;
    }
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
    case DlgCtl::TabControl: w = NewTabBarWidget(parent); break;
    case DlgCtl::Slider: w = new QSlider(Qt::Horizontal, parent); break;
    case DlgCtl::Spin: w = CreateSpinButtonWidget(parent); break;
    case DlgCtl::Picture:
    case DlgCtl::Custom:
        w = new QWidget(parent);
        w->setWindowTitle(text);  // the item's text, read back with GetWindowText
        break;
    }
    if (auto* c = qobject_cast<QComboBox*>(w))
        FitComboBox(c, px);
    else
        w->setGeometry(px.left, px.top, RectWidth(px), RectHeight(px));
    if (item.style & WS_DISABLED)
        w->setEnabled(false);
    return w;
}
