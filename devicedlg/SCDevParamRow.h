// One row of a device dialog's parameter table: a binding with its write command and the way the
// dialog puts a value into that command, the message the command reports on and the archive text
// of a successful write. The dialog's engine (SCDevicePTPIPDlg) drives every row the same way: its
// apply timer, its write, the write's result, the values of a read, undefined states and the
// dropping of pending changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bus/core/LCPTPIPCommand.h"
#include "devicedlg/SCDevParT.h"
#include "platform/Format.h"

// A command waits in or runs from a port queue while its chain links are set; the queued flag
// alone is cleared while a frame is in flight.
inline bool SCDevIsQueued(const LCPTPIPCommand& command)
{
    return command.IsLinked() || command.TestFlags(LCPTPIPCommand::FlagQueued);
}

// How a row writes: the command (null: the parameter is only shown), its completion message, the
// filler that puts the raw value and the selected channel into it, the raw value the device took
// once the write completed, and the archive text made from the binding's device value.
struct SCDevWrite {
    LCPTPIPCommand* command = nullptr;
    UINT message = 0;
    std::function<void(int raw, LONG chanel)> fill;
    std::function<int()> written;
    std::function<std::string(int value)> logText;
};

// The archive text "регулировка" put into the format with the value ("%s (П=%i Дб)").
inline std::function<std::string(int)> SCDevLogFormat(const char* format)
{
    return [format](int value) { return StrFormat(format, "регулировка", value); };
}

// A one-frame write without a channel setter: request word register | value byte << 8, the value
// byte and the channel kept in the command. A signed value goes into its one byte (-5 is 0xFB).
template <class Cmd>
SCDevWrite SCDevRegisterWrite(Cmd& command, BYTE parameter, UINT message, std::function<std::string(int)> log)
{
    return SCDevWrite{&command, message,
                      [&command, parameter](int raw, LONG chanel) {
                          command.m_btValue = static_cast<BYTE>(raw);
                          command.m_nChanel = chanel;
                          command.SetArgument(0, parameter | static_cast<DWORD>(static_cast<BYTE>(raw)) << 8);
                      },
                      [&command] { return static_cast<int>(command.m_btValue); }, std::move(log)};
}

// A write whose class builds its frames in its channel setter from the value byte.
template <class Cmd>
SCDevWrite SCDevChanelWrite(Cmd& command, UINT message, std::function<std::string(int)> log)
{
    return SCDevWrite{&command, message,
                      [&command](int raw, LONG chanel) {
                          command.m_btValue = static_cast<BYTE>(raw);
                          command.SetChanel(chanel);
                      },
                      [&command] { return static_cast<int>(command.m_btValue); }, std::move(log)};
}

class SCDevParamRow {
public:
    explicit SCDevParamRow(SCDevWrite write) : m_Write(std::move(write)) {}
    virtual ~SCDevParamRow() = default;

    virtual UINT GetId() const = 0;
    virtual bool OnApplyTimer(UINT_PTR id) = 0;
    virtual int WantedRaw() const = 0;
    virtual void SetDeviceRaw(int raw) = 0;
    virtual void SetUndefined() = 0;
    virtual void DropPending() = 0;
    virtual void RetryLater(UINT periods) = 0;
    virtual int DeviceInt() const = 0;
    virtual bool RouteCommand(UINT id, WORD code) = 0;
    virtual void OnHScroll(UINT code, HWND bar) = 0;

    // True while the row's write command waits in or runs from a port queue.
    bool IsWriteQueued() const
    {
        return m_Write.command && SCDevIsQueued(*m_Write.command);
    }

    SCDevWrite m_Write;
};

template <class T>
class SCDevParamRowT final : public SCDevParamRow {
public:
    SCDevParamRowT(SCDevParT<T>& binding, SCDevWrite write) : SCDevParamRow(std::move(write)), m_b(binding) {}

    UINT GetId() const override { return m_b.GetId(); }
    bool OnApplyTimer(UINT_PTR id) override { return m_b.OnApplyTimer(id); }
    int WantedRaw() const override { return m_b.ValueToRaw(m_b.GetWanted()); }
    void SetDeviceRaw(int raw) override { m_b.SetDeviceValue(raw); }
    void SetUndefined() override { m_b.SetUndefined(); }
    void DropPending() override { m_b.DropPending(); }
    void RetryLater(UINT periods) override { m_b.RetryLater(periods); }
    int DeviceInt() const override { return m_b.ValueToInt(m_b.GetDevice()); }
    bool RouteCommand(UINT id, WORD code) override { return m_b.RouteCommand(id, code); }
    void OnHScroll(UINT code, HWND bar) override
    {
        if constexpr (!std::is_same_v<T, unsigned long>)
            m_b.OnHScroll(code, bar);
    }

private:
    SCDevParT<T>& m_b;
};
