// One channel of a device (its own condition, an input or an output): name, state and previous
// state, the windows told of every change, the state names, and the bytes the output rules use.
// LCPTPIPDeviceChanels is one row of a device's channels; it owns them.
#pragma once

#include <string>

#include "bus/core/LCPTPIPState.h"
#include "foundation/LCPPtr.h"
#include "platform/WinTypes.h"
#include "foundation/LCHWNDMessages.h"

class LCFileStr;

class LCPTPIPDeviceChanel {
public:
    // Name from line 0 of the channel file (one longer than LCPTPIPStates::kMaxName is cut and the
    // file named to the open load report), state-list path from line 1 made absolute against the
    // channel file's folder. A file of fewer than two lines throws LCBoundException*.
    explicit LCPTPIPDeviceChanel(const LCFileStr& chanelFile);
    // A channel without a name and without state names (stands in for a channel file that could
    // not be read, so that the channels after it keep their positions).
    LCPTPIPDeviceChanel();
    virtual ~LCPTPIPDeviceChanel();
    LCPTPIPDeviceChanel(const LCPTPIPDeviceChanel&) = delete;
    LCPTPIPDeviceChanel& operator=(const LCPTPIPDeviceChanel&) = delete;

    // The name of the current state; a number the state files do not name gives a placeholder.
    std::string GetState() const { return m_States.GetName(m_dwState); }
    // Adds the record unless it is listed already; its parameter becomes this channel.
    void Subscribe(LCHWNDMessage* record);
    // Reads the state names from the state-list file.
    // A list that cannot be read is named with line 2 of the channel file.
    bool LoadStates() { return m_strStatePath.empty() ? false : m_States.Load(m_strStatePath, m_strFilePath, 2); }

    // Stores the state (the old one becomes the previous), marks the change and tells the
    // subscribers. Used by the device's state rules only.
    void ApplyState(DWORD state);

    const std::string& GetName() const { return m_strName; }
    const std::string& GetStatePath() const { return m_strStatePath; }
    DWORD GetStateIndex() const { return m_dwState; }
    DWORD GetPrevState() const { return m_dwPrevState; }
    LCHWNDMessages& GetSubscribers() { return m_Subscribers; }
    LCPTPIPStates& GetStates() { return m_States; }
    const LCPTPIPStates& GetStates() const { return m_States; }

    std::string m_strName;
    std::string m_strStatePath;
    std::string m_strFilePath;  // the channel file; empty for a stand-in
    DWORD m_dwState = 0;
    DWORD m_dwPrevState = 0;
    // Quiet at construction: plain notices carry wParam 0 and lParam the channel.
    LCHWNDMessages m_Subscribers;
    LCPTPIPStates m_States;
    // Set by every change; the output-relay update clears it once the state is sent.
    BYTE m_btChanged = 0;
    // Outputs: switched by hand (cleared by any change to a state other than 2).
    BYTE m_btManual = 0;
    // Outputs: seconds until the automatic switch-off; 0 = none.
    DWORD m_dwAutoOffCountdown = 0;
    // Outputs: set just before the automatic switch-off, cleared after every change.
    BYTE m_btTimeout = 0;
};

class LCPTPIPDeviceChanels : public LCPPtr {
public:
    LCPTPIPDeviceChanels() : LCPPtr(10) {}
    ~LCPTPIPDeviceChanels() override;

    LCPTPIPDeviceChanel* GetChanel(DWORD index) const { return static_cast<LCPTPIPDeviceChanel*>(GetElem(index)); }

protected:
    // Adding a channel reads its state names.
    void OnAddElem(void* p, DWORD index) override;
    void OnDelElem(void* p, DWORD index) override;
};
