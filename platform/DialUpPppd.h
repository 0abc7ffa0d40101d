// Dial-up links over pppd: an entry is a peer of /etc/ppp/peers, dialled with "pon <peer> updetach"
// (pppd returns once the link is up, or fails with its exit status) and hung up with "poff <peer>".
// Programs are started with argument lists, never through a shell, and only for plain peer names.
// The dial-in ports are the pppd processes that answer a line (those not started for a peer).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/DialUp.h"

class PppdDialUpService : public DialUpService {
public:
    // pppd, pon and poff are all there.
    static bool IsInstalled();
    // Letters, digits, '_', '-' and '.', not starting with '.' or '-', at most 64 bytes.
    static bool IsPlainPeerName(const std::string& name);
    // The argument lists of the two programs.
    static std::vector<std::string> DialArguments(const std::string& peer);
    static std::vector<std::string> HangUpArguments(const std::string& peer);
    // The dial error for a pppd exit status.
    static DWORD DialErrorFromExitStatus(int status);
    // The peer of a pppd command line ("pppd call <peer> ..."); empty for an answering pppd.
    static std::string PeerOfCommandLine(const std::vector<std::string>& args);

    explicit PppdDialUpService(std::string peersFolder = "/etc/ppp/peers");

    DWORD EnumConnections(std::vector<RASCONN>& connections) override;
    DWORD Dial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle) override;
    DWORD HangUp(HRASCONN handle) override;
    DWORD GetConnectStatus(HRASCONN handle, RASCONNSTATUS& status) override;
    DWORD ServerConnect(const std::string& serverName, HMPRSERVER* server) override;
    DWORD PortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports) override;
    DWORD PortDisconnect(HMPRSERVER server, HRASPORT port) override;
    DWORD ServerDisconnect(HMPRSERVER server) override;

private:
    struct Process {
        pid_t pid;
        std::string peer;  // empty: answering a line
    };
    static std::vector<Process> RunningPppd();
    HRASCONN HandleOfLocked(const std::string& peer);
    std::string PeerOf(HRASCONN handle);

    std::string m_strPeers;
    std::mutex m_Lock;
    std::map<uintptr_t, std::string> m_Handles;  // handle → peer
    uintptr_t m_nNextHandle = 1;
    std::map<uintptr_t, pid_t> m_Dialing;  // handle → the pon child while a dial waits
};
