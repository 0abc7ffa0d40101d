// The texts of a window's labels and buttons that do not fit their control, measured with each
// control's own font: "Name: text (needs N px, has M)" per control, empty when all fit.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

#include <string>
#include <vector>

namespace labelfit {

// Turns a control's text into what is drawn. Each "&&" is parked as the character 1 first, so that
// removing the mnemonic marks leaves it alone: "Save && &Exit" becomes "Save & Exit".
inline QString Plain(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline std::vector<std::string> ClippedTexts(const QWidget* root)
{
    std::vector<std::string> out;
    const auto add = [&](const QWidget* w, const QString& text, int need, int have) {
        out.push_back((text + QStringLiteral(" (needs %1 px, has %2)").arg(need).arg(have)).toStdString() + " in " +
                      w->metaObject()->className());
    };
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        // Visibility is asked relative to root, so a window that was never shown can be measured
        // too. Text that may be rich is skipped, as its tags would be measured as plain
        // characters.
        if (!l->isVisibleTo(root) || l->text().isEmpty() || Qt::mightBeRichText(l->text()))
            continue;
        const QFontMetrics fm(l->font());
        const QRect box = l->contentsRect();
        const QString text = Plain(l->text());
        // A wrapped label grows downwards, so its height is compared, and the two numbers reported
        // are heights.
        if (l->wordWrap()) {
            const QRect need = fm.boundingRect(box, Qt::TextWordWrap | static_cast<int>(l->alignment()), text);
            if (need.height() > box.height())
                add(l, text, need.height(), box.height());
            continue;
        }
        // Without wrapping, lines break only at newlines; the widest one decides and the height is
        // not checked.
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        if (widest > box.width())
            add(l, text, widest, box.width());
    }
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(root) || b->text().isEmpty())
            continue;
        const QFontMetrics fm(b->font());
        const QString text = Plain(b->text());
        int need = fm.horizontalAdvance(text);
        // The indicator and its gap share the button's width with the text, so they count towards
        // the need.
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
            const QStyle::PixelMetric box = qobject_cast<const QCheckBox*>(b) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
            need += b->style()->pixelMetric(box, nullptr, b) + b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        }
        if (need > b->width())
            add(b, text, need, b->width());
    }
    return out;
}

}  // namespace labelfit
