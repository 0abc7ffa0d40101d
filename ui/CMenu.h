// Menus as data (in place of the window manager's menus): items with command ids and texts, popups
// nested inside, removed and enabled by position or by command. Menu and toolbar resources are
// registered by id, as dialog templates are; a frame shows its current menu as a Qt menu bar.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

class CMenu;

struct MenuItem {
    UINT id = 0;          // 0 for a separator or a popup
    std::string text;     // CP1251
    bool separator = false;
    bool grayed = false;
    std::unique_ptr<CMenu> popup;

    MenuItem() = default;
    MenuItem(const MenuItem& other);
    MenuItem& operator=(const MenuItem& other);
    MenuItem(MenuItem&&) = default;
    MenuItem& operator=(MenuItem&&) = default;
};

class CMenu {
public:
    CMenu() = default;

    // A copy of the registered menu of the id; false (and empty) when there is none.
    BOOL LoadMenu(UINT resourceId);

    void AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    void AppendPopup(const char* text, const CMenu& popup);

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command id at a position: 0 for a separator, -1 for a popup or a bad position.
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    std::string GetMenuString(int pos) const;
    // The position of the first item with the command id at this level, or -1.
    int FindCommand(UINT id) const;
    // Removes an item by position (MF_BYPOSITION) or by command (the first at any depth).
    BOOL RemoveMenu(UINT item, UINT flags);
    // MF_GRAYED or MF_DISABLED disable, MF_ENABLED enables; returns the previous state, or -1 (as
    // an unsigned) when the item is not found.
    UINT EnableMenuItem(UINT item, UINT flags);
    bool IsItemEnabled(int pos) const;

    const std::vector<MenuItem>& Items() const { return m_items; }

private:
    MenuItem* FindItem(UINT item, UINT flags);

    std::vector<MenuItem> m_items;
};

// Registers (or replaces) a menu resource.
void RegisterMenuResource(UINT id, const CMenu& menu);
bool MenuResourceExists(UINT id);

// A toolbar resource: the command ids of its buttons in order, 0 for a separator.
struct ToolBarResource {
    UINT id = 0;
    std::vector<UINT> buttons;
};
void RegisterToolBarResource(const ToolBarResource& toolbar);
const ToolBarResource* FindToolBarResource(UINT id);
