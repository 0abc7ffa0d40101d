#include "bus/core/LCPTPIPDevice.h"

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPFrame.h"
#include "bus/core/LCPTPIPSegment.h"

#include <cstring>

#include "foundation/LCExceptions.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "platform/LastError.h"
#include "platform/Object.h"

LCPTPIPDevice::LCPTPIPDevice(LCPTPIP* bus, DWORD port, BYTE address, DWORD serial, DWORD speed,
                             const std::string& typeName)
    : m_dwPort(port),
      m_btAddress(address),
      m_dwSerial(serial),
      m_dwSpeed(speed),
      m_sTypeName(typeName),
      m_pBus(bus),
      m_StdCommand(address, serial)
{
}

LCPTPIPDevice::~LCPTPIPDevice() = default;

bool LCPTPIPDevice::UsesCRC() const
{
    if (m_sTypeName == "Тесморин-М QX51" || m_sTypeName == "Тесморин-М QX23" || m_sTypeName == "Тесморин-М QX71")
        return false;
    if (m_sTypeName == "Тесморин-М QX42" && (m_dwSerial >> 16) == 0)
        return false;
    return true;
}

BYTE LCPTPIPDevice::GetLineByte() const
{
    return m_pBus ? m_pBus->GetLineByte(m_dwPort) : static_cast<BYTE>(0xFF);
}

DWORD LCPTPIPDevice::AddCommand(LCPTPIPCommand* command)
{
    command->SetDevice(this);
    // Every bind sets the checksum of the device, so a command used with a byte-sum device and
    // then with a CRC one (the two kinds of QX42) sends each its own.
    const LONG protocol = UsesCRC() ? LCPTPIPFrame::ProtocolCrc : LCPTPIPFrame::ProtocolByteSum;
    for (DWORD i = 0; i < command->GetFrameCount(); ++i)
        if (LCPTPIPFrame* frame = command->GetFrame(i))
            frame->SetProtocol(protocol);
    const DWORD found = m_Commands.FindPtr(command);
    if (found != 0xFFFFFFFF)
        return found;
    m_Commands.AddElem(command);
    return m_Commands.GetCount() - 1;
}

void LCPTPIPDevice::RemoveCommand(LCPTPIPCommand* command)
{
    m_Commands.DelPtr(command);
    command->SetDevice(nullptr);
}

namespace {

constexpr DWORD kE_FAIL = 0x80004005;

// The names of an ASZ cell (u32 count, then NUL-terminated strings), read within its bytes.
bool ListContains(const LCDBCell& cell, const std::string& name)
{
    const BYTE* data = cell.GetValue();
    const DWORD size = cell.GetSize();
    if (!data || size < 4)
        return false;
    DWORD count = 0;
    std::memcpy(&count, data, 4);
    DWORD pos = 4;
    for (DWORD i = 0; i < count && pos < size; ++i) {
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (!end)
            return false;
        const DWORD len = static_cast<DWORD>(static_cast<const BYTE*>(end) - (data + pos));
        if (name.size() == len && std::memcmp(data + pos, name.data(), len) == 0)
            return true;
        pos += len + 1;
    }
    return false;
}

}  // namespace

DWORD LCPTPIPDevice::GetChanelCount(DWORD row) const
{
    return row < RowCount ? m_Chanels[row].GetCount() : 0;
}

LCPTPIPDeviceChanels& LCPTPIPDevice::GetChanels(DWORD row)
{
    if (row >= RowCount)
        LCThrowBoundException();
    return m_Chanels[row];
}

LCPTPIPDeviceChanel* LCPTPIPDevice::GetChanel(DWORD row, DWORD index) const
{
    if (row >= RowCount || index >= m_Chanels[row].GetCount())
        LCThrowBoundException();
    return m_Chanels[row].GetChanel(index);
}

bool LCPTPIPDevice::IsLinkDown() const
{
    if (m_Chanels[KindDevice].GetCount() == 0)
        return true;
    const DWORD state = m_Chanels[KindDevice].GetChanel(0)->m_dwState;
    return state == 0 || state == 3 || state == 6;
}

bool LCPTPIPDevice::IsType(const char* typeName) const
{
    if (!typeName) {
        SetLastError(kE_FAIL);
        return false;
    }
    return m_sTypeName == typeName;
}

bool LCPTPIPDevice::IsNetType(const std::string& typeName)
{
    return typeName.size() >= 4 && typeName.compare(typeName.size() - 4, 4, " NET") == 0;
}

bool LCPTPIPDevice::IsAlarmState(DWORD kind, DWORD state)
{
    switch (kind) {
    case KindDevice:
        return state == 0 || (state >= 2 && state <= 6);
    case KindInput:
        return state == 0 || (state >= 3 && state <= 8);
    case KindOutput:
        return state == 0 || state == 2;
    default:
        return false;
    }
}

DWORD LCPTPIPDevice::StateCount(DWORD kind)
{
    // The highest number the rules name is an alarm state of every kind.
    for (DWORD state = 16; state-- > 0;)
        if (IsAlarmState(kind, state))
            return state + 1;
    return 0;
}

bool LCPTPIPDevice::IsDeviceDown() const
{
    // Serial 0 keeps every state; so does a device without a device channel, whose state could
    // never come back.
    if (m_dwSerial == 0 || m_Chanels[KindDevice].GetCount() == 0)
        return false;
    return !IsAnswering(m_Chanels[KindDevice].GetChanel(0)->m_dwState);
}

bool LCPTPIPDevice::SetChanelState(DWORD row, DWORD index, DWORD state)
{
    LCPTPIPDeviceChanel* chanel = GetChanel(row, index);
    if (row == KindDevice) {
        if (chanel->m_dwState == state)
            return false;
        chanel->ApplyState(state);
        if (m_dwSerial != 0 && !IsAnswering(state)) {
            for (DWORD i = 0; i < m_Chanels[KindInput].GetCount(); ++i)
                if (m_Chanels[KindInput].GetChanel(i)->m_dwState > 1)
                    SetChanelState(KindInput, i, 0);
            for (DWORD i = 0; i < m_Chanels[KindOutput].GetCount(); ++i)
                SetChanelState(KindOutput, i, 0);
        }
        OnChanelStateChanged(KindDevice, index, state);
        return true;
    }
    if (row == KindInput) {
        // A disarmed or undefined input keeps its meaning while the device is lost.
        if (state > 1 && IsDeviceDown())
            state = 0;
        if (chanel->m_dwState == state)
            return false;
        chanel->ApplyState(state);
        OnChanelStateChanged(KindInput, index, state);
        return true;
    }
    if (IsDeviceDown())
        state = 0;
    bool changed = false;
    if (chanel->m_dwState != state) {
        chanel->ApplyState(state);
        OnChanelStateChanged(KindOutput, index, state);
        changed = true;
    }
    if (state != 2)
        chanel->m_btManual = 0;
    chanel->m_btTimeout = 0;
    return changed;
}

void LCPTPIPDevice::OnChanelStateChanged(DWORD kind, DWORD index, DWORD state)
{
    if (kind == KindDevice && m_sTypeName == "Тесморин-М QX72") {
        // The converter's own relays come back as they were. Only outputs the loss left undefined
        // are restored: a change between two answering states leaves the relays alone.
        for (DWORD i = 0; i < m_Chanels[KindOutput].GetCount(); ++i) {
            const LCPTPIPDeviceChanel* out = m_Chanels[KindOutput].GetChanel(i);
            if (out->m_dwState != 0)
                continue;
            DWORD restored = out->m_dwPrevState;
            if (restored != 1 && restored != 2)
                restored = out->m_dwAutoOffCountdown ? 2 : 1;
            SetChanelState(KindOutput, i, restored);  // 0 while the device is down
        }
        return;
    }
    LCPTPIPSegments* segments = m_pDevices ? m_pDevices->GetSegments() : nullptr;
    if (!segments)
        return;
    const std::string* segName = segments->FindSegmentName(this, static_cast<LONG>(kind), static_cast<LONG>(index));
    if (!segName)
        return;
    const std::string source = *segName;  // the list may not move, but the rules below recurse

    if (kind == KindDevice) {
        // Once the device is back its relays are driven again (0 while it is lost). Outputs that
        // are defined already keep their state.
        for (DWORD i = 0; i < m_Chanels[KindOutput].GetCount(); ++i) {
            const LCPTPIPDeviceChanel* out = m_Chanels[KindOutput].GetChanel(i);
            if (out->m_dwState == 0 && segments->FindSegmentName(this, KindOutput, static_cast<LONG>(i)))
                SetChanelState(KindOutput, i, out->m_dwAutoOffCountdown ? 2 : 1);
        }
    }

    SCOutChannelsParamDBT* table = m_pDevices->GetOutChannels();
    if (!table || !IsAlarmState(kind, state))
        return;
    for (DWORD r = 0; r < table->m_nRecords; ++r) {
        const char* outName = nullptr;
        DWORD autoOff = 0;
        bool controls = false;
        try {
            LCDBRecord rec = (*table)[r];
            outName = rec[0u].GetValueAsSZ();
            autoOff = rec[3u].GetValueAsU32();
            controls = ListContains(rec[4u], source);
        } catch (CException* e) {
            e->Delete();  // a record without these cells controls nothing
            continue;
        }
        if (!controls)
            continue;
        const int s = segments->FindSegment(outName);
        if (s < 0)
            continue;
        LCPTPIPSegment* seg = segments->GetSegment(static_cast<DWORD>(s));
        LCPTPIPDeviceChanel* out = seg->GetKind() == KindOutput ? seg->GetChanel() : nullptr;
        if (!out || out->m_btManual)
            continue;
        seg->GetDevice()->SetChanelState(KindOutput, static_cast<DWORD>(seg->GetIndex()), 2);
        out->m_dwAutoOffCountdown = autoOff;
    }
}
