/*
 * Keeps a heap copy of the alarm record behind a row, its pointer stored as the item's data, until
 * the row, the window or the control goes.
 */
#include "workstation/alarms/PCAlarmListCtrl.h"

PCAlarmListCtrl::~PCAlarmListCtrl()
{
    // The items go with the control; their records go with them.
    FreeRecords();
}

void PCAlarmListCtrl::FreeRecords()
{
    for (int i = 0; i < GetItemCount(); ++i) {
        delete reinterpret_cast<PCAlarmMsgData*>(GetItemData(i));
        // Cleared so that a second pass, from the destructor after OnWidgetGone, deletes nothing
        // twice.
        SetItemData(i, 0);
    }
}

void PCAlarmListCtrl::OnWidgetGone()
{
    FreeRecords();
    LCListCtrlFileStr::OnWidgetGone();
}

void PCAlarmListCtrl::OnInsertItem(const LCFileStr&, int item)
{
    // Rows added without AddToListCtrl get no record.
    if (m_pInserting)
        SetItemData(item, reinterpret_cast<DWORD_PTR>(new PCAlarmMsgData(*m_pInserting)));
}

void PCAlarmListCtrl::OnDeleteItem(const LCFileStr&, int item)
{
    delete reinterpret_cast<PCAlarmMsgData*>(GetItemData(item));
    SetItemData(item, 0);
}

const PCAlarmMsgData* PCAlarmListCtrl::GetRecord(int item) const
{
    if (item < 0 || item >= GetItemCount())
        return nullptr;
    return reinterpret_cast<const PCAlarmMsgData*>(GetItemData(item));
}
