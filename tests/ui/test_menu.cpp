// Menus as data: removal and enabling by position and by command, nested popups, copies of
// registered resources.
#include <gtest/gtest.h>

#include "ui/CMenu.h"

TEST(MenuTest, RemoveAndEnableByPositionAndByCommand)
{
    CMenu popup;
    popup.AppendMenu(MF_STRING, 303, "Архив ...");
    popup.AppendMenu(MF_STRING, 302, "Смена пользователя ...");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, 57665, "Завершение работы");
    CMenu bar;
    bar.AppendPopup("Работа", popup);
    RegisterMenuResource(9132, bar);

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(9132));
    CMenu* first = menu.GetSubMenu(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));
    EXPECT_EQ(first->GetMenuItemID(2), 0u);
    EXPECT_EQ(first->FindCommand(302), 1);
    EXPECT_TRUE(first->RemoveMenu(1, MF_BYPOSITION));
    EXPECT_EQ(first->FindCommand(302), -1);
    EXPECT_FALSE(first->RemoveMenu(7, MF_BYPOSITION));
    // By command the search goes into the popups.
    EXPECT_EQ(menu.EnableMenuItem(57665, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_FALSE(first->IsItemEnabled(2));
    EXPECT_EQ(menu.EnableMenuItem(4242, MF_GRAYED), static_cast<UINT>(-1));
    EXPECT_TRUE(menu.RemoveMenu(303, MF_BYCOMMAND));
    EXPECT_EQ(first->GetMenuItemCount(), 2);

    // The registered resource is untouched by the copy's changes.
    CMenu again;
    ASSERT_TRUE(again.LoadMenu(9132));
    EXPECT_EQ(again.GetSubMenu(0)->GetMenuItemCount(), 4);
    EXPECT_FALSE(again.LoadMenu(9133));
    EXPECT_EQ(again.GetMenuItemCount(), 0);
}
