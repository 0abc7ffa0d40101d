// Whether the texts of a window's controls fit them: every shown label, button, check box, radio
// button, group box and read-only edit of a window (its children at any depth) is measured with the
// control's own font, and each text that needs more room than its control gives is reported. Header-only, for
// any test that draws a dialog or the whole frame.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace textfit {

// "text: needs W x H, has w x h" for one control.
inline std::string Describe(const QString& text, int needW, int needH, const QSize& has)
{
    return QStringLiteral("\"%1\": needs %2 x %3, has %4 x %5")
        .arg(text)
        .arg(needW)
        .arg(needH)
        .arg(has.width())
        .arg(has.height())
        .toStdString();
}

// The widest line of a text without its mnemonic marks, and the number of its lines.
inline int TextWidth(const QFontMetrics& fm, const QString& text, int* lines = nullptr)
{
    // "&&" shows one ampersand; a single one marks the mnemonic.
    QString plain = text;
    plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const QStringList parts = plain.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : parts)
        w = std::max(w, fm.horizontalAdvance(line));
    if (lines)
        *lines = static_cast<int>(parts.size());
    return w;
}

inline void CheckLabel(const QLabel* l, std::vector<std::string>& cut)
{
    const QString text = l->text();
    if (text.isEmpty() || l->textFormat() == Qt::RichText)
        return;
    const QRect room = l->contentsRect();
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
        const int need = l->heightForWidth(l->width());
        if (need > l->height())
            cut.push_back(Describe(text, room.width(), need, l->size()));
        return;
    }
    int lines = 1;
    const int w = TextWidth(fm, text, &lines);
    // One line fits the height it is given; more lines need their line spacing each.
    const int h = lines > 1 ? fm.lineSpacing() * (lines - 1) + fm.height() : 0;
    if (w > room.width() || h > room.height())
        cut.push_back(Describe(text, w, h, room.size()));
}

inline void CheckButton(const QAbstractButton* b, std::vector<std::string>& cut)
{
    const QString text = b->text();
    if (text.isEmpty())
        return;
    const QFontMetrics fm(b->font());
    const QStyle* style = b->style();
    int w = TextWidth(fm, text);
    if (qobject_cast<const QCheckBox*>(b))
        w += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    else if (qobject_cast<const QRadioButton*>(b))
        w += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    else if (qobject_cast<const QPushButton*>(b))
        w += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    if (w > b->width())
        cut.push_back(Describe(text, w, fm.height(), b->size()));
}

// A read-only edit shows its whole text: the operator cannot scroll it into view.
inline void CheckReadOnlyEdit(const QLineEdit* e, std::vector<std::string>& cut)
{
    const QString text = e->displayText();
    if (text.isEmpty() || !e->isReadOnly())
        return;
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QMargins margins = e->textMargins();
    constexpr int kInnerMargin = 2;  // the edit's own space either side of its text
    const int has = room.width() - margins.left() - margins.right() - 2 * kInnerMargin;
    const QFontMetrics fm(e->font());
    const int w = fm.horizontalAdvance(text);
    if (w > has)
        cut.push_back(Describe(text, w, fm.height(), QSize(has, room.height())));
}

inline void CheckGroupBox(const QGroupBox* g, std::vector<std::string>& cut)
{
    const QString text = g->title();
    if (text.isEmpty())
        return;
    const QFontMetrics fm(g->font());
    const int w = TextWidth(fm, text) + 2 * fm.averageCharWidth();  // the frame's corners either side
    if (w > g->width())
        cut.push_back(Describe(text, w, fm.height(), g->size()));
}

// Every text of `window`'s shown controls that its control cuts; empty when all fit.
inline std::vector<std::string> CutTexts(const QWidget* window)
{
    std::vector<std::string> cut;
    if (!window)
        return cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        if (auto* l = qobject_cast<const QLabel*>(w))
            CheckLabel(l, cut);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            CheckButton(b, cut);
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            CheckGroupBox(g, cut);
        else if (auto* e = qobject_cast<const QLineEdit*>(w))
            CheckReadOnlyEdit(e, cut);
    }
    return cut;
}

}  // namespace textfit
