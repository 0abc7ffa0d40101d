// The item records of a parameter binding (one per combo-box line, one per radio button) and the
// constant {text, value} tables from which the dialogs fill their combo boxes.
#pragma once

#include "platform/WinTypes.h"

class CWndWidget;

template <class T>
struct SCDevParComboBoxItemT {
    const char* text;
    T value;
};

template <class T>
struct SCDevParRadioButtonItemT {
    CWndWidget* button;
    T value;
};

struct SCDevParItem {
    const char* text;
    LONG value;
};

struct SCDevParItemTable {
    const SCDevParItem* items;
    DWORD count;

    // The text of the first entry with the value, or null.
    const char* FindText(LONG value) const
    {
        for (DWORD i = 0; i < count; ++i)
            if (items[i].value == value)
                return items[i].text;
        return nullptr;
    }
};

template <size_t N>
constexpr SCDevParItemTable SCDevParTable(const SCDevParItem (&items)[N])
{
    return SCDevParItemTable{items, static_cast<DWORD>(N)};
}
