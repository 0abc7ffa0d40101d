/*
 * Steps a position within a range from two arrow buttons and mirrors it in a buddy edit when
 * UDS_SETBUDDYINT is set. A click runs Step, which reads the position through GetPos32 (the
 * buddy's text first, m_nPos as fallback), picks the size with Increment and stores the result
 * through SetPos32. SetPos32 clamps, rewrites the buddy's text and tells its parent. The buddy is
 * not owned: it must stay alive until it is replaced or the widget goes.
 */
#include "ui/CSpinButtonCtrl.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/Format.h"
#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWndWidget)

namespace {
// Two stacked auto-repeating arrows; each remembers when it was pressed, for the acceleration.
class SpinButtonWidget : public QWidget {
public:
    explicit SpinButtonWidget(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Going through the members' addresses lets one loop create, configure and stack both
        // arrows. They take no focus, so a click leaves the caret in the edit being changed.
        for (QToolButton** b : {&up, &down}) {
            *b = new QToolButton(this);
            (*b)->setArrowType(b == &up ? Qt::UpArrow : Qt::DownArrow);
            (*b)->setAutoRepeat(true);
            (*b)->setAutoRepeatDelay(400);
            (*b)->setAutoRepeatInterval(80);
            (*b)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            (*b)->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(*b);
        }
    }
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};
}  // namespace

// The widget class is local to this file, and SubclassDlgItem accepts no other, so a template's
// spin control has to be created here.
QWidget* CreateSpinButtonWidget(QWidget* parent) { return new SpinButtonWidget(parent); }

CSpinButtonCtrl::CSpinButtonCtrl() = default;
CSpinButtonCtrl::~CSpinButtonCtrl() { delete m_signals; }

void CSpinButtonCtrl::OnWidgetGone()
{
    delete m_signals;
    m_signals = nullptr;
    m_pBuddy = nullptr;
}

BOOL CSpinButtonCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    if (!dynamic_cast<SpinButtonWidget*>(GetWidget())) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind();
    return TRUE;
}

void CSpinButtonCtrl::Bind()
{
    auto* w = static_cast<SpinButtonWidget*>(GetWidget());
    delete m_signals;
    m_signals = new QObject;
    // One timer shared by both arrows; the lambdas' shared pointers keep it alive until the
    // connections are deleted.
    auto held = std::make_shared<QElapsedTimer>();
    for (QToolButton* b : {w->up, w->down}) {
        const bool up = b == w->up;
        QObject::connect(b, &QToolButton::pressed, m_signals, [held] { held->start(); });
        QObject::connect(b, &QToolButton::clicked, m_signals, [this, held, up] {
            CtlGuardedVoid([&] { Step(up, held->isValid() ? static_cast<UINT>(held->elapsed()) : 0); });
        });
    }
}

CWndWidget* CSpinButtonCtrl::SetBuddy(CWndWidget* buddy)
{
    CWndWidget* old = m_pBuddy;
    m_pBuddy = buddy;
    return old;
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    // Just the stored position is pulled in: 0 becomes 5 when the range turns into 5 to 10.
    m_nPos = Clamp(m_nPos);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    lower = m_nLower;
    upper = m_nUpper;
}

BOOL CSpinButtonCtrl::SetAccel(const UDACCEL* accel, size_t count)
{
    // Null with a count of 0 clears the table; null with rows to read is refused and the old table
    // stays.
    if (count && !accel)
        return FALSE;
    m_Accel.assign(accel, accel + count);
    return TRUE;
}

// Orders the ends first, so an inverted range such as 100 down to 0 clamps like 0 to 100.
int CSpinButtonCtrl::Clamp(int pos) const
{
    const int lo = m_nLower < m_nUpper ? m_nLower : m_nUpper;
    const int hi = m_nLower < m_nUpper ? m_nUpper : m_nLower;
    return pos < lo ? lo : pos > hi ? hi : pos;
}

int CSpinButtonCtrl::Increment(UINT heldMs) const
{
    int inc = 1;
    // The last row reached wins, hence the ascending order. With rows (0 s, 1), (2 s, 5) and (5 s,
    // 20), 3000 ms gives 5. The 64-bit product keeps large seconds from overflowing.
    for (const UDACCEL& a : m_Accel)
        if (static_cast<uint64_t>(a.nSec) * 1000 <= heldMs)
            inc = static_cast<int>(a.nInc);
    return inc;
}

int CSpinButtonCtrl::GetPos32() const
{
    if (!m_pBuddy || !(GetStyle() & UDS_SETBUDDYINT) || !m_pBuddy->GetSafeHwnd())
        return m_nPos;
    // Decimal whatever the leading zeros; text that is not a number keeps the own position.
    const std::string text = m_pBuddy->GetWindowText();
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // No digits were read. Text that starts with a number counts up to its end, so "12a" is 12.
    if (end == text.c_str())
        return m_nPos;
    return Clamp(static_cast<int>(v));
}

int CSpinButtonCtrl::SetPos32(int pos)
{
    const int old = m_nPos;
    m_nPos = Clamp(pos);
    if (m_pBuddy && (GetStyle() & UDS_SETBUDDYINT) && m_pBuddy->GetSafeHwnd()) {
        const std::string text = StrFormat("%d", m_nPos);
        // Unchanged text sends no EN_CHANGE, so a handler that sets the same position again does
        // not start a loop. The comparison is of text: "007" is rewritten as "7".
        if (m_pBuddy->GetWindowText() != text) {
            m_pBuddy->SetWindowText(text.c_str());
            const HWND parent = m_pBuddy->GetParentHwnd();
            if (parent)
                ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_pBuddy->GetDlgCtrlID()), EN_CHANGE),
                              reinterpret_cast<LPARAM>(m_pBuddy->GetSafeHwnd()));
        }
    }
    return old;
}

void CSpinButtonCtrl::Step(bool up, UINT heldMs)
{
    if (!m_hWnd || !IsWindowEnabled())
        return;
    // Picks up what the user typed into the buddy, so that the step starts from there.
    m_nPos = GetPos32();
    const int inc = Increment(heldMs);
    // Up goes towards the upper end, which lies below the lower end in an inverted range.
    const int dir = (m_nUpper >= m_nLower) == up ? 1 : -1;
    // Added in 64 bits and cut to the int range, so a step near INT32_MAX cannot wrap round before
    // SetPos32 clamps it.
    const long long next = static_cast<long long>(m_nPos) + static_cast<long long>(dir) * inc;
    SetPos32(static_cast<int>(next < INT32_MIN ? INT32_MIN : next > INT32_MAX ? INT32_MAX : next));
}
