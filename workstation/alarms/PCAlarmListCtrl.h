// The list control of the alarm list: one row per alarm, each item owning a copy of its record.
#pragma once

#include "ui/LCListCtrlFileStr.h"
#include "workstation/alarms/PCAlarmMsgData.h"

class PCAlarmListCtrl : public LCListCtrlFileStr {
public:
    // Column 1 is the running number.
    PCAlarmListCtrl() { m_nNumberColumn = 1; }
    ~PCAlarmListCtrl() override;

    void OnInsertItem(const LCFileStr& row, int item) override;
    void OnDeleteItem(const LCFileStr& row, int item) override;

    // The record of an item; null for an item without one.
    const PCAlarmMsgData* GetRecord(int item) const;

protected:
    // The items' records go when the control's window goes (its dialog destroyed with items left).
    void OnWidgetGone() override;

private:
    void FreeRecords();
    friend class PCAlarmMsgData;
    // The record a row is being added for (AddToListCtrl), the owner of the row being inserted.
    const PCAlarmMsgData* m_pInserting = nullptr;
};
