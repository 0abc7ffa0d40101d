/*
 * Gives an alarm record its three outward forms: an archive event, a row of the alarm list and a
 * pen for its object on the scheme. The row form works with PCAlarmListCtrl, which copies the
 * record while the row is being inserted; the pen form checks each link from owner to pen and
 * changes nothing when one fails.
 */
#include "workstation/alarms/PCAlarmMsgData.h"

#include <ctime>

#include "bus/core/LCPTPIPDevice.h"
#include "foundation/LCExceptions.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "workstation/alarms/PCAlarmListCtrl.h"
#include "workstation/alarms/PCSchemeOwner.h"
#include "workstation/scheme/PCSchemeBase.h"

// The event kind comes from the caller because the record does not hold one.
SCArchMsgData PCAlarmMsgData::GetArchMsgData(LONG eventKind) const
{
    SCArchMsgData out;
    out.m_pDevice = m_pDevice;
    out.m_nChanelKind = m_nChanelKind;
    out.m_nChanel = m_nChanel;
    out.m_nState = m_nState;
    out.m_Time = m_Time;
    out.m_strSegment = m_strSource;
    out.m_strMessage = m_strMessage;
    out.m_nKind = eventKind;
    return out;
}

void PCAlarmMsgData::FormatLocalTime(LONGLONG when, std::string& date, std::string& time)
{
    date.clear();
    time.clear();
    const time_t t = static_cast<time_t>(when);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return;
    date = StrFormat("%i.%02i.%04i", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    time = StrFormat("%02i:%02i:%02i", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

int PCAlarmMsgData::AddToListCtrl(PCAlarmListCtrl& list) const
{
    std::string date;
    std::string time;
    FormatLocalTime(m_Time, date, time);
    LCFileStr row;
    // The order is the column order; "N" fills column 1, the list's number column.
    for (const std::string& text : {std::string(), std::string("N"), date, time, m_strSource, m_strMessage})
        row.AddStr(text);
    // OnInsertItem copies the record through this pointer during AddItem. It is reset on the
    // exception path too, or a later row would copy from a record that may be gone.
    list.m_pInserting = this;
    int item = -1;
    try {
        item = list.AddItem(row);
    } catch (...) {
        list.m_pInserting = nullptr;
        throw;
    }
    list.m_pInserting = nullptr;
    return item;
}

int PCAlarmMsgData::PenPosition(LONG kind, LONG state)
{
    switch (kind) {
    case 0: return state >= 0 && state <= 6 ? state : -1;
    case 1:
        if (state >= 0 && state <= 5)
            return state;
        // Input states 6 to 8 have no position of their own and share that of state 3.
        return state >= 6 && state <= 8 ? 3 : -1;
    case 2: return state >= 0 && state <= 2 ? state : -1;
    default: return -1;
    }
}

bool PCAlarmMsgData::SelectSchemePen() const
{
    if (!m_pOwner || !IsWindow(m_pOwner->GetSafeHwnd()) || !m_pDevice)
        return false;
    // The owner may be a window that has no scheme; the cast then gives null and the pen stays.
    const auto* owner = dynamic_cast<const PCSchemeOwner*>(m_pOwner);
    PCSchemeBase* scheme = owner ? owner->GetOwnerScheme() : nullptr;
    if (!scheme || m_nSchemeObject < 0 || static_cast<DWORD>(m_nSchemeObject) >= scheme->GetObjectCount())
        return false;
    if (m_nChanelKind < 0 || m_nChanel < 0 ||
        static_cast<DWORD>(m_nChanel) >= m_pDevice->GetChanelCount(static_cast<DWORD>(m_nChanelKind)))
        return false;
    const LCPTPIPDeviceChanel* chanel = m_pDevice->GetChanel(static_cast<DWORD>(m_nChanelKind), static_cast<DWORD>(m_nChanel));
    if (!chanel || m_nState < 0 || static_cast<DWORD>(m_nState) >= chanel->GetStates().GetCount())
        return false;
    const int position = PenPosition(m_nChanelKind, m_nState);
    LCGDIObject* object = scheme->GetObject(static_cast<DWORD>(m_nSchemeObject));
    if (position < 0 || !object || !object->m_pPen)
        return false;
    int at = -1;
    // The new pen is sought in the group of the present one, which must be long enough to have the
    // position.
    const int group = scheme->FindPen(object->m_pPen, &at);
    if (group < 0 || static_cast<DWORD>(position) >= scheme->GetPenGroup(static_cast<DWORD>(group))->GetCount())
        return false;
    LCGDIPen* pen = scheme->GetPenOfSameGroup(object->m_pPen, position);
    // An unchanged pen returns false, so true means the object now looks different.
    if (pen == object->m_pPen)
        return false;
    object->m_pPen = pen;
    return true;
}
