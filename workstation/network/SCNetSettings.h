// The station's network settings: its identity and modes from the segment table's header lines.
#pragma once

#include "foundation/LCFileTable.h"
#include "workstation/network/SCNetIdentity.h"

constexpr DWORD SCNET_MODE_OPERATE_REMOTE = 0x1;  // "C": may operate segments of other stations
constexpr DWORD SCNET_MODE_EXECUTE_REMOTE = 0x2;  // "E": carries out other stations' switching requests

struct SCNetSettings {
    SCNetIdentity own;
    SCNetIdentity master;  // the station regarded as in control; no name: none known
    DWORD reserved = 30;
    DWORD refusalHold = 60;  // seconds
    DWORD modeFlags = 0;
};

constexpr const char* kNetIdentityHeader = "Сетевой идентификатор";

// The mode flags of a mode-letter text ("CE", "MD", ...).
DWORD ParseModeLetters(const char* text);

// Reads the identity lines of the segment table's header into the settings (values the table does
// not give stay). An identity line with a name that lacks one of columns 2 to 5 throws
// LCBoundException.
void LoadNetworkSettings(const LCFileTable& table, SCNetSettings& settings);
