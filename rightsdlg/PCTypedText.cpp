/*
 * Reads typed text from a Qt line edit, plain or inside a combo box, as strict CP1251 and
 * overwrites its own UTF-8 copy afterwards.
 */
#include "rightsdlg/PCTypedText.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/Cp1251Strict.h"
#include "ui/CWndWidget.h"

namespace {
QLineEdit* LineEditOf(const CWndWidget& control)
{
    QWidget* w = control.GetWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    // Null for a combo box that is not editable.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->lineEdit();
    return nullptr;
}
}  // namespace

bool PCGetTypedText(const CWndWidget& control, std::string& out)
{
    out.clear();
    QLineEdit* edit = LineEditOf(control);
    if (!edit)
        return false;
    std::string utf8 = edit->text().toStdString();
    const bool ok = Utf8ToCp1251Strict(utf8, out);
    PCWipeText(utf8);
    return ok;
}

void PCWipeText(std::string& text)
{
    // Volatile keeps the compiler from dropping writes to text that is cleared right after.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}
