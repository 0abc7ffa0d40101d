/*
 * Builds a channel from its two-line file, passes state changes to subscribed windows, and lets a
 * row own its channels. Construction only works out the state-list path; the names are read when
 * the channel is added to a row, so a channel outside a row has none until LoadStates is called.
 */
#include "bus/core/LCPTPIPDeviceChanel.h"

#include "bus/core/LCPTPIPLoadReport.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStr.h"
#include "platform/Format.h"

LCPTPIPDeviceChanel::LCPTPIPDeviceChanel()
{
    m_Subscribers.SetQuiet(true);
}

LCPTPIPDeviceChanel::LCPTPIPDeviceChanel(const LCFileStr& chanelFile) : LCPTPIPDeviceChanel()
{
    if (chanelFile.GetCount() < 2)
        LCThrowBoundException();
    m_strName = chanelFile.GetStr(0);
    const std::string& path = chanelFile.GetPath();
    m_strFilePath = path;
    LCPTPIPLoadReport* report = LCPTPIPLoadReport::Current();
    if (m_strName.size() > LCPTPIPStates::kMaxName) {
        if (report)
            report->AddFile(path, StrFormat("файл повреждён: название канала длиной %zu байт сокращено до %zu",
                                            m_strName.size(), LCPTPIPStates::kMaxName));
        // Cut only after the report, which quotes the original length.
        m_strName.resize(LCPTPIPStates::kMaxName);
    }
    // A name that is no text (a NUL, a control byte, one CP1251 leaves undefined) matches no
    // segment's channel name: the segments of the channel go unwatched.
    if (report && chanelFile.FindDamage() == 0)
        report->AddFile(path, StrFormat("файл повреждён: строка 1: название канала \"%s\" не является текстом, участки "
                                        "этого канала не контролируются",
                                        LCPTPIPLoadReport::ShownName(m_strName).c_str()));
    const size_t cut = LCFileName::GetFileName(path);
    m_strStatePath = path.substr(0, cut);
    LCFileName::AppendPath(m_strStatePath, chanelFile.GetStr(1));
    LCFileName::Normalize(m_strStatePath);
}

LCPTPIPDeviceChanel::~LCPTPIPDeviceChanel() = default;

void LCPTPIPDeviceChanel::Subscribe(LCHWNDMessage* record)
{
    // 0xFFFFFFFF means not found; a null or already listed record is left untouched.
    if (!record || m_Subscribers.FindElem(record) != 0xFFFFFFFF)
        return;
    record->m_lParam = reinterpret_cast<LPARAM>(this);
    m_Subscribers.AddElem(record);
}

void LCPTPIPDeviceChanel::ApplyState(DWORD state)
{
    // No comparison with the old state: applying 2 over 2 makes both values 2 and still notifies.
    // Notify comes last so that subscribers reading the channel see the new state.
    m_dwPrevState = m_dwState;
    m_dwState = state;
    m_btChanged = 1;
    m_Subscribers.Notify();
}

LCPTPIPDeviceChanels::~LCPTPIPDeviceChanels()
{
    // Must run here: in the base destructor, virtual calls no longer reach this class's OnDelElem,
    // which deletes the channels.
    DelAll();
}

void LCPTPIPDeviceChanels::OnAddElem(void* p, DWORD)
{
    // The result is ignored, so a channel whose state list fails to load keeps its position.
    if (auto* chanel = static_cast<LCPTPIPDeviceChanel*>(p))
        chanel->LoadStates();
}

void LCPTPIPDeviceChanels::OnDelElem(void* p, DWORD)
{
    delete static_cast<LCPTPIPDeviceChanel*>(p);
}
