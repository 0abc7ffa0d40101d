// The modem links of the station, from the table "Modem.tbl", owned: removing an element deletes
// the link. The main frame loads them, starts them when its window exists, passes them its timer
// ticks and their posted results, and restarts a link when the station connection of the same name
// closes.
#pragma once

#include <string>

#include "foundation/LCCollectCSE.h"
#include "workstation/WSFrameTimerIds.h"
#include "workstation/modem/WSModemConn.h"
#include "workstation/modem/WSModemFrame.h"
#include "workstation/modem/WSModemLogon.h"

class WSModemManager : public LCAPtr {
public:
    // Raised (as an int) by Load for a table that exists but cannot be read.
    static constexpr int kLoadError = 1;
    static constexpr UINT_PTR kFirstTimerId = wstimer::kFirstModemLink;
    static constexpr UINT_PTR kLastTimerId = wstimer::kLastModemLink;
    static constexpr UINT kTimerPeriod = 1000;
    static constexpr UINT kTimerPeriods = 20;
    // The archive kind of a link's result (a station connection event).
    static constexpr int kArchiveKind = 7;

    WSModemManager();
    ~WSModemManager() override;

    // Reads the links and the logon account; no table means no links. Gives every link its check
    // timer on the frame's window (id 8 + index, 20 × 1000 ms, stopped; a link past id 999 gets none and
    // is never checked). Raises kLoadError.
    void Load(WSModemFrame& frame, const std::string& path);
    // Why the last Load raised kLoadError (the table engine's text).
    const std::string& GetLoadError() const { return m_strLoadError; }
    void StartAll();
    // Index of the first link of that entry name (byte-wise; null counts as empty), or -1.
    int FindByName(const char* name) const;
    void RestartByName(const char* name);
    // The frame's WM_TIMER: the check of every link whose timer is due. True when the id is a link's.
    bool OnTimer(UINT_PTR id);
    // The frame's 0x2405: the link's result goes to the archive once per change of its text.
    void OnResult(LPARAM link);

    WSModemConn* GetLink(DWORD index) const { return static_cast<WSModemConn*>(GetAt(index)); }
    const std::string& GetLogonName() const { return m_Logon.m_strName; }
    bool HasLogonPassword() const { return !m_Logon.m_strPassword.empty(); }

    // Both descriptions are stored this way: every byte but 0xFF becomes its complement.
    static std::string DecodeDescription(const char* stored);

    // Deletes the link of a removed element.
    void OnElemDeleted(void* elem, DWORD index) override;

private:
    std::string m_strLoadError;
    void DeleteLinks();

    WSModemFrame* m_pFrame = nullptr;
    WSModemLogon m_Logon;
};
