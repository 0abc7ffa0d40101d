/*
 * Puts a status bar and a toolbar into a QMainWindow and keeps the command ids that Qt's widgets
 * do not know. The status bar finds its labels by their place in m_panes, and each toolbar button
 * carries its id in the handler that sends WM_COMMAND. Create has to come before SetIndicators and
 * CreateEx before LoadToolBar, since the later calls fail without a widget. The frame needs its
 * window object before LoadToolBar, which reads the handle once.
 */
#include "ui/CControlBar.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include "foundation/LCStringTable.h"
#include "ui/CFont.h"
#include "ui/CMenu.h"
#include "ui/QtText.h"

namespace {
// The short form of a command prompt: the text after its line feed, or the whole text.
std::string ShortPrompt(UINT id)
{
    // A prompt "Open a file\nOpen" gives "Open".
    const std::string text = LCLoadString(id);
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}
}  // namespace

BOOL CStatusBar::Create(QMainWindow* frame, UINT id)
{
    if (!frame || GetSafeHwnd())
        return FALSE;
    auto* bar = new QStatusBar(frame);
    bar->setSizeGripEnabled(false);
    // The panes' widths are those of the system's dialog font (8 points, 11 pixels).
    InstallFontSubstitutes();
    QFont font("MS Shell Dlg");
    font.setPixelSize(11);
    bar->setFont(font);
    frame->setStatusBar(bar);
    // The bar is a child of the frame, which deletes it, so this object does not own it.
    return Attach(bar, id, false);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (!bar || !ids || count <= 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(QtFromCp1251(LCLoadString(ids[i])), bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (ids[i] == ID_SEPARATOR) {
            // The stretching pane clips a long text; it never widens the window.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(1);
            bar->addWidget(label, 1);
        }
        else
            bar->addPermanentWidget(label);
        // The order of the ids sets the pane index, wherever Qt lays the label out.
        m_panes.push_back({ids[i], label});
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // With a repeated id the first pane wins.
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    // A bad index also gives 0, the id of a separator pane, so 0 alone does not prove that the
    // pane exists.
    return index >= 0 && index < GetCount() ? m_panes[index].id : 0;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[index].id = id;
    // Pane 0 keeps its stretch; a fixed width would stop it from taking up the free space.
    if (index > 0)
        m_panes[index].label->setFixedWidth(width);
}

int CStatusBar::FitWidth(int index, const char* text) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    const QLabel* pane = m_panes[index].label;
    // A label that is never shown takes on the pane's font, frame and margins, so its size hint
    // includes them while the real pane's text and width stay untouched.
    QLabel probe(QtFromCp1251(text ? text : ""));
    probe.setFont(pane->font());
    probe.setFrameShape(pane->frameShape());
    probe.setFrameShadow(pane->frameShadow());
    probe.setMargin(pane->margin());
    probe.setIndent(pane->indent());
    probe.setContentsMargins(pane->contentsMargins());
    return probe.sizeHint().width();
}

BOOL CStatusBar::SetPaneText(int index, const char* text)
{
    // The labels are children of the bar and die with it while m_panes keeps its entries, so the
    // widget is tested before a label is used.
    if (index < 0 || index >= GetCount() || !GetWidget())
        return FALSE;
    m_panes[index].label->setText(QtFromCp1251(text ? text : ""));
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= GetCount() || !GetWidget())
        return {};
    return QtToCp1251(m_panes[index].label->text());
}

void CStatusBar::EnablePane(int index, bool enable)
{
    if (index >= 0 && index < GetCount() && GetWidget())
        m_panes[index].label->setEnabled(enable);
}

BOOL CToolBar::CreateEx(QMainWindow* frame, UINT id)
{
    if (!frame || GetSafeHwnd())
        return FALSE;
    auto* bar = new QToolBar(frame);
    bar->setMovable(false);
    frame->addToolBar(Qt::TopToolBarArea, bar);
    m_frame = frame;
    return Attach(bar, id, false);
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    auto* bar = qobject_cast<QToolBar*>(GetWidget());
    const ToolBarResource* res = FindToolBarResource(resourceId);
    if (!bar || !res)
        return FALSE;
    HWND frame = m_frame ? CWndWidget::FromWidget(m_frame) ? CWndWidget::FromWidget(m_frame)->GetSafeHwnd() : nullptr
                         : nullptr;
    for (UINT id : res->buttons) {
        if (id == ID_SEPARATOR) {
            // Separators are left out of m_commands, so GetButtonCount counts commands only.
            bar->addSeparator();
            continue;
        }
        QAction* action = bar->addAction(QtFromCp1251(ShortPrompt(id)));
        // The handle is captured by value at load time, and the bar as context ends the connection
        // with itself.
        QObject::connect(action, &QAction::triggered, bar, [frame, id] { ::SendMessage(frame, WM_COMMAND, id, 0); });
        m_commands.push_back(id);
    }
    return TRUE;
}
