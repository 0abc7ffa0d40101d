#include "bus/core/LCPTPIPDevice.h"

#include "bus/core/LCPTPIPFrame.h"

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
    // The bus object (LCPTPIP::GetLineByte) answers for its ports once it exists.
    return 0xFF;
}

DWORD LCPTPIPDevice::AddCommand(LCPTPIPCommand* command)
{
    command->SetDevice(this);
    if (!UsesCRC()) {
        for (DWORD i = 0; i < command->GetFrameCount(); ++i)
            if (LCPTPIPFrame* frame = command->GetFrame(i))
                frame->SetProtocol(LCPTPIPFrame::ProtocolByteSum);
    }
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
