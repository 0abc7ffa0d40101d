// The base of the device dialogs on the PTPIP bus and their shared engine. A concrete dialog
// declares its command objects (command table: the command, its completion message, its handler)
// and its parameter bindings (parameter table: the binding with its write, SCDevParamRow) in its
// constructor, in the order its description lists them, and gets from here: the three
// subscriptions of the common fields, the bound state poll, the idle test that stops its commands,
// deferred refresh and close, the routing of control notices and apply timers to the bindings, the
// writes with their results and archive texts, and the command status texts.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "bus/core/LCPTPIPCommand.h"
#include "devicedlg/SCDevParamRow.h"
#include "devicedlg/SCDeviceDlg.h"
#include "foundation/LCHWNDMessages.h"
#include "ui/CComboBox.h"

class LCPTPIP;

class SCDevicePTPIPDlg : public SCDeviceDlg {
    DECLARE_DYNAMIC(SCDevicePTPIPDlg)
public:
    enum : UINT {
        MsgDeviceState = 0x2400,
        MsgChanelState = 0x2401,
        MsgStatistics = 0x2402,
        MsgStatePoll = 0x2403,
        MsgFirstCommand = 0x2404,
    };
    enum : LONG { PriorityAnalog = 0, PriorityCommand = 2, PriorityPoll = 3 };
    using CommandHandler = std::function<void(WPARAM code, LCPTPIPCommand* command)>;

    explicit SCDevicePTPIPDlg(UINT templateId);
    // Leaves every command it still listens to; the frame has aborted and waited for them first.
    ~SCDevicePTPIPDlg() override;

    bool IsBusDialog() const override { return true; }
    bool IsIdle() override;
    // The common refresh (RefreshBound), then StartCommands when it went through.
    void Refresh() override;
    // Detaches the three subscriptions and drops pending changes; dialogs that override it call it.
    void Unbind() override;

    virtual void OnDeviceStateOK(LCPTPIPCommand* /*command*/) {}
    virtual void OnDeviceStateLost(LCPTPIPCommand* /*command*/) {}
    // Only code 6 matters: a pending refresh runs again, a pending close is posted.
    virtual void OnCommandMessage(WPARAM code, LCPTPIPCommand* command);

    void SetBus(LCPTPIP* bus) { m_pBus = bus; }
    LCPTPIP* GetBus() const { return m_pBus; }

    bool SubscribeDeviceState();
    void ShowCommandResult(WPARAM code, LCPTPIPCommand* command);
    // The text ShowCommandResult puts into the status field for a code (empty for 5 and 6).
    static std::string CommandResultText(WPARAM code, DWORD result);

    // Shutdown: asks every queued command of the dialog to stop (the shared state poll excepted)
    // and leaves them; true once none of them is queued any more. The frame calls it on every
    // dialog, runs the bus until all answer true, and only then destroys the dialogs.
    bool AbortCommands();

    // Starts a command as every dialog does: the action fields, the subscription, the device and
    // the queue; "Выполняется" only when the command was queued. A quiet command (the reads of
    // most dialogs) leaves the action fields alone.
    bool RunCommand(LCPTPIPCommand& command, LONG priority = PriorityCommand, bool quiet = false);
    // Every command that changes the device (a parameter write, a save, a reset, an auto-tune, a
    // channel test) is started only for an operator holding right 3, asked at each start through
    // the host (a refusal shows the access-denied dialog); without a host nothing is changed.
    bool MayChangeDevice();
    // RunCommand of a command that changes the device, after MayChangeDevice; a refusal queues nothing.
    bool RunDeviceChange(LCPTPIPCommand& command, LONG priority = PriorityCommand);

    // Tables, filled by the constructor of a concrete dialog. A command kept out of the command
    // list (listed false) is never waited for by the idle test, so a refresh leaves it running;
    // a close and the shutdown still stop it and wait for it.
    void AddCommand(LCPTPIPCommand& command, UINT message, CommandHandler handler, bool listed = true);
    template <class T>
    SCDevParamRow& AddParameter(SCDevParT<T>& binding, SCDevWrite write = {})
    {
        m_Params.push_back(std::make_unique<SCDevParamRowT<T>>(binding, std::move(write)));
        SCDevParamRow& row = *m_Params.back();
        if (row.m_Write.command)
            AddCommand(*row.m_Write.command, row.m_Write.message,
                       [this, &row](WPARAM code, LCPTPIPCommand* c) { OnWriteResult(row, code, c); });
        return row;
    }
    SCDevParamRow* FindParameter(UINT id) const;

    // A read's value for a row: taken unless the row's write is queued.
    void TakeReadValue(SCDevParamRow& row, int raw);
    void SetAllUndefined();
    void DropAllPending();
    // The selected input (the record's channel index).
    LONG GetChanel() const { return m_Record.index; }
    // No device, or its link is down: a failure then makes the values undefined.
    bool IsDeviceLost(LCPTPIPCommand* command) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The device number field (1080); "%08lX" unless the dialog shows it otherwise.
    virtual std::string FormatSerial(DWORD serial) const;
    // How many of the device's inputs, from the first, the channel list offers: all by default.
    virtual DWORD OfferedInputs(DWORD inputs) const { return inputs; }

    LCPTPIPCommands& GetCommands() { return m_Commands; }
    LCHWNDMessages& GetSubscriptions() { return m_Subscriptions; }
    LCPTPIPCommand* GetBoundStatePoll() const { return m_pStateCommand; }
    CComboBox& GetChanelList() { return m_ChanelList; }

protected:
    BOOL OnInitDialog() override;
    void OnClose() override;
    // The common part of every dialog's refresh; false when the dialog must stop there (not idle,
    // or the device has no input channel to select).
    bool RefreshBound();
    // The dialog's initial commands after a refresh (parameter reads, analog read).
    virtual void StartCommands() {}
    // The write of a row whose apply timer ran out with a changed value.
    virtual void StartWrite(SCDevParamRow& row);
    virtual void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command);

    void OnDeviceStateChanged(WPARAM code, LPARAM chanel);
    void OnChannelStateChanged(WPARAM code, LPARAM chanel);
    void OnDeviceStatistics(WPARAM code, LPARAM device);
    void OnChannelSelChange();
    void OnDeviceStateMessage(WPARAM code, LCPTPIPCommand* command);

    LCPTPIP* m_pBus = nullptr;
    LCPTPIPCommands m_Commands;
    LCHWNDMessages m_Subscriptions;
    LCPTPIPCommand* m_pStateCommand = nullptr;
    LCHWNDMessage m_StateSubscription;
    LCHWNDMessage m_DeviceStateSub{nullptr, MsgDeviceState, 0};
    LCHWNDMessage m_ChanelStateSub{nullptr, MsgChanelState, 0};
    LCHWNDMessage m_StatisticsSub{nullptr, MsgStatistics, 0};
    CComboBox m_ChanelList;

private:
    struct CommandRow {
        LCPTPIPCommand* command;
        LCHWNDMessage* record;
        CommandHandler handler;
        bool listed;
    };
    const CommandRow* FindCommandRow(UINT message) const;
    void Detach(LCHWNDMessage& record);

    std::deque<LCHWNDMessage> m_Records;
    std::vector<CommandRow> m_CommandRows;
    std::vector<std::unique_ptr<SCDevParamRow>> m_Params;
};
