// Dialog templates: the dialog's caption, size and font and its controls with ids and rectangles, in
// dialog units (or pixels), kept as data and registered by template id.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class QWidget;
class QFont;
class QLineEdit;

enum class DlgCtl {
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Edit,
    MultiLineEdit,
    ListBox,
    ComboBox,      // drop-down list
    ComboBoxEdit,  // editable drop-down
    ListView,
    TabControl,
    Slider,
    Spin,
    Picture,       // owner-drawn static
    Custom,        // a plain widget, filled in by the dialog
};

struct DlgItem {
    DlgCtl kind;
    UINT id;
    std::string text;  // CP1251
    int x, y, cx, cy;
    DWORD style = 0;
};

struct DlgTemplate {
    UINT id = 0;
    std::string caption;  // CP1251
    int cx = 0, cy = 0;   // client size
    std::string font = "MS Shell Dlg";
    int pointSize = 8;
    bool pixels = false;  // coordinates are pixels rather than dialog units
    std::vector<DlgItem> items;
    DWORD style = 0;      // WS_CHILD: a page created inside its parent window rather than a window of its own
};

// Registers (or replaces) a template under its id.
void RegisterDlgTemplate(const DlgTemplate& tpl);
const DlgTemplate* FindDlgTemplate(UINT id);

// Dialog base units of a font: the average character width and the character height.
struct DlgBaseUnits {
    int x;
    int y;
};
DlgBaseUnits GetDlgBaseUnits(const QFont& font);
RECT DlgUnitsToPixels(const DlgBaseUnits& units, int x, int y, int cx, int cy);

// The radio group of every item, in template order: a group runs from an item with WS_GROUP up to
// the next one, so the radio buttons of one run are exclusive of each other and of no other run.
std::vector<int> DlgRadioGroups(const DlgTemplate& tpl);

// The dialog face, for dialogs and controls alike.
constexpr unsigned kDlgFaceRgb = 0xF0F0F0;

// Keeps an edit on the dialog face while it is read-only and on its own white while editable.
void FollowReadOnlyFace(QLineEdit* edit);

// The widget of one template control, created as a child of `parent` at its pixel rectangle; a radio
// button joins `radioGroup`.
QWidget* CreateDlgItemWidget(const DlgItem& item, const RECT& pixels, QWidget* parent, int radioGroup = 0);
