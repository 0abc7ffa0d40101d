/*
 * Turns a message-box call into a modal Qt dialog and maps the clicked button back to its answer
 * code. The button table's order drives everything: the default button is picked by position, the
 * last one serves Escape, and the answer is read at the clicked button's index. The screen size is
 * supplied separately through a callback.
 */
#include "ui/QtMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/Window.h"
#include "ui/CWndWidget.h"
#include "ui/QtText.h"
#include "ui/WindowOwner.h"

namespace {

// The part of a title bar that is not the caption: the icon, the buttons and the margins.
constexpr int kTitleBarExtra = 120;

struct Button {
    int answer;
    const char* text;  // CP1251
};

// Each case returns at least one button, which the default and Escape choices below rely on.
std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Отмена"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Прервать"}, {IDRETRY, "Повторить"}, {IDIGNORE, "Пропустить"}};
    case MB_YESNOCANCEL: return {{IDYES, "Да"}, {IDNO, "Нет"}, {IDCANCEL, "Отмена"}};
    case MB_YESNO: return {{IDYES, "Да"}, {IDNO, "Нет"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Повторить"}, {IDCANCEL, "Отмена"}};
    default: return {{IDOK, "OK"}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int ShowQtMessageBox(const MessageBoxCall& call)
{
    // Widgets need a QApplication and its thread; otherwise the default answer is returned with
    // nothing shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !IsUIThread())
        return MessageBoxDefaultAnswer(call.type);
    QWidget* parent = nullptr;
    if (auto* owner = dynamic_cast<CWndWidget*>(CWnd::FromHandle(call.owner)))
        parent = owner->GetWidget();
    QMessageBox box(IconOf(call.type), QtFromCp1251(call.caption), QtFromCp1251(call.text), QMessageBox::NoButton,
                    parent);
    // Set before MakeFixedWindow, which rebuilds the window flags and carries over this one.
    if (call.type & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MakeFixedWindow(&box);
    const std::vector<Button> buttons = ButtonsOf(call.type);
    // The mask's bits shifted by 8 give a zero-based position: 0x100 selects the second button. A
    // position past the end, such as 2 in a Yes/No box, falls back to the first.
    const size_t def = ((call.type & MB_DEFMASK) >> 8) < buttons.size() ? (call.type & MB_DEFMASK) >> 8 : 0;
    std::vector<QPushButton*> widgets;
    for (const Button& b : buttons)
        widgets.push_back(box.addButton(QtFromCp1251(b.text), QMessageBox::AcceptRole));
    box.setDefaultButton(widgets[def]);
    // At least as wide as its caption, with room for the title bar's icon and buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
        // A zero-height spacer across all columns in a new last row sets the minimum width: a
        // 200-pixel caption asks for 320.
        grid->addItem(new QSpacerItem(caption + kTitleBarExtra, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Escape or the close button thus answers Cancel where there is one, No in a Yes/No box and OK
    // in a plain one.
    box.setEscapeButton(widgets.back());
    box.exec();
    // All buttons share one role, so the answer is found by comparing pointers.
    for (size_t i = 0; i < widgets.size(); ++i)
        if (box.clickedButton() == widgets[i])
            return buttons[i].answer;
    return MessageBoxDefaultAnswer(call.type);
}

void InstallQtPlatformServices()
{
    SetMessageBoxSink(ShowQtMessageBox);
    InstallQtScreenSizeSource();
}

void InstallQtScreenSizeSource()
{
    // The screen is looked up on each request, so a later change of primary screen is seen. On
    // false, cx and cy are left untouched.
    SetScreenSizeSource([](int& cx, int& cy) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        cx = screen->geometry().width();
        cy = screen->geometry().height();
        return true;
    });
}
