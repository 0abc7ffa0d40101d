// Which peers may connect: the hosts of the stations the segment table names and the stations the
// setting AllowedStations lists. Addresses are taken as they stand; names are resolved in the
// background and again on request (a refused peer may be a station whose address changed).
#pragma once

#include <memory>
#include <string>
#include <vector>

class QObject;

class SCPeerFilter {
public:
    SCPeerFilter();
    ~SCPeerFilter();
    SCPeerFilter(const SCPeerFilter&) = delete;
    SCPeerFilter& operator=(const SCPeerFilter&) = delete;

    // A host name or address (CP1251); empty texts and repeats are ignored.
    void AddHost(const std::string& host);
    // Hosts separated by commas, blanks around them dropped.
    void AddHostList(const std::string& list);
    // Starts resolving every name again.
    void Resolve();

    // True when the address (text, IPv4-mapped IPv6 taken as IPv4) is one of the hosts' addresses.
    bool IsAllowed(const std::string& address) const;
    // Names whose lookup is still under way.
    size_t PendingLookups() const { return m_nPending; }
    const std::vector<std::string>& GetHosts() const { return m_Hosts; }

private:
    std::vector<std::string> m_Hosts;
    std::vector<std::vector<std::string>> m_Resolved;  // canonical address texts per host
    size_t m_nPending = 0;
    std::unique_ptr<QObject> m_pContext;
};
