/*
 * Keeps menus and toolbars in two process-wide maps keyed by resource id, with one mutex over
 * both, and edits menus as trees of items. Registering a menu stores a deep copy and LoadMenu
 * takes another, so changing a loaded menu leaves the registered one as it was. Edits by command
 * search nested popups too, while edits by position stay at the level they are called on.
 */
#include "ui/CMenu.h"

#include <map>
#include <mutex>

namespace {
std::mutex g_mutex;
// Built on first call, so static initializers in other files can register resources whatever their
// order. This map and the toolbar map are used with g_mutex held.
std::map<UINT, CMenu>& Menus()
{
    static std::map<UINT, CMenu> menus;
    return menus;
}
std::map<UINT, ToolBarResource>& ToolBars()
{
    static std::map<UINT, ToolBarResource> bars;
    return bars;
}
}  // namespace

// Cloning the popup copies its items through this same constructor, so a whole subtree is
// duplicated and no two items share a popup.
MenuItem::MenuItem(const MenuItem& other)
    : id(other.id), text(other.text), separator(other.separator), grayed(other.grayed),
      popup(other.popup ? std::make_unique<CMenu>(*other.popup) : nullptr)
{
}

MenuItem& MenuItem::operator=(const MenuItem& other)
{
    if (this != &other) {
        // The copy is complete before the old popup is freed, which matters when `other` lives
        // inside this item's own popup.
        MenuItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BOOL CMenu::LoadMenu(UINT resourceId)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Menus().find(resourceId);
    if (it == Menus().end()) {
        m_items.clear();
        return FALSE;
    }
    *this = it->second;
    return TRUE;
}

void CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    MenuItem item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    item.grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (!item.separator) {
        item.id = id;
        item.text = text ? text : "";
    }
    m_items.push_back(std::move(item));
}

void CMenu::AppendPopup(const char* text, const CMenu& popup)
{
    MenuItem item;
    item.text = text ? text : "";
    item.popup = std::make_unique<CMenu>(popup);
    m_items.push_back(std::move(item));
}

UINT CMenu::GetMenuItemID(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount() || m_items[pos].popup)
        return static_cast<UINT>(-1);
    return m_items[pos].separator ? 0 : m_items[pos].id;
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return nullptr;
    return m_items[pos].popup.get();
}

std::string CMenu::GetMenuString(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return {};
    return m_items[pos].text;
}

int CMenu::FindCommand(UINT id) const
{
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (!m_items[i].popup && !m_items[i].separator && m_items[i].id == id)
            return i;
    return -1;
}

// By command it descends into a popup as soon as it meets one and does not match the popup item
// itself. The result points into m_items, so appending or removing items invalidates it.
MenuItem* CMenu::FindItem(UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        const int pos = static_cast<int>(item);
        return pos >= 0 && pos < GetMenuItemCount() ? &m_items[pos] : nullptr;
    }
    for (MenuItem& m : m_items) {
        if (m.popup) {
            if (MenuItem* found = m.popup->FindItem(item, flags))
                return found;
        } else if (!m.separator && m.id == item) {
            return &m;
        }
    }
    return nullptr;
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        const int pos = static_cast<int>(item);
        if (pos < 0 || pos >= GetMenuItemCount())
            return FALSE;
        m_items.erase(m_items.begin() + pos);
        return TRUE;
    }
    // This level is searched whole before any popup: with id 5 inside a popup at position 0 and
    // again at position 1, the item at position 1 goes.
    const int pos = FindCommand(item);
    if (pos >= 0) {
        m_items.erase(m_items.begin() + pos);
        return TRUE;
    }
    for (MenuItem& m : m_items)
        if (m.popup && m.popup->RemoveMenu(item, flags))
            return TRUE;
    return FALSE;
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    MenuItem* m = FindItem(item, flags);
    if (!m)
        return static_cast<UINT>(-1);
    const UINT previous = m->grayed ? MF_GRAYED : MF_ENABLED;
    m->grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    return previous;
}

bool CMenu::IsItemEnabled(int pos) const
{
    return pos >= 0 && pos < GetMenuItemCount() && !m_items[pos].grayed;
}

void RegisterMenuResource(UINT id, const CMenu& menu)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Menus()[id] = menu;
}

bool MenuResourceExists(UINT id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Menus().count(id) != 0;
}

void RegisterToolBarResource(const ToolBarResource& toolbar)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ToolBars()[toolbar.id] = toolbar;
}

const ToolBarResource* FindToolBarResource(UINT id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = ToolBars().find(id);
    // Map nodes stay in place, so later registrations do not move the entry; registering the same
    // id again changes what the pointer shows.
    return it == ToolBars().end() ? nullptr : &it->second;
}
