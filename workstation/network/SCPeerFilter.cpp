/*
 * Keeps each host text and, at the same index, the canonical address texts it stands for, and
 * allows a peer whose own canonical text is in one of those lists. A literal address matches as
 * soon as it is added; a name matches only after Resolve has run and its lookup has come back
 * through the event loop.
 */
#include "workstation/network/SCPeerFilter.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>

#include <algorithm>

#include "platform/Cp1251.h"
#include "workstation/network/SCAddressText.h"

SCPeerFilter::SCPeerFilter() : m_pContext(std::make_unique<QObject>()) {}

// m_pContext is declared last and so destroyed first; with its receiver gone, a lookup still under
// way no longer calls the lambda, which holds this.
SCPeerFilter::~SCPeerFilter() = default;

void SCPeerFilter::AddHost(const std::string& host)
{
    if (host.empty() || std::find(m_Hosts.begin(), m_Hosts.end(), host) != m_Hosts.end())
        return;
    m_Hosts.push_back(host);
    m_Resolved.emplace_back();
    QHostAddress literal;
    if (literal.setAddress(QString::fromStdString(Cp1251ToUtf8(host))))
        m_Resolved.back().push_back(SCAddressText(literal));
}

void SCPeerFilter::AddHostList(const std::string& list)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        // " a, ,b" adds a and b: the blank item becomes an empty text, which AddHost ignores.
        AddHost(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
        start = end + 1;
    }
}

void SCPeerFilter::Resolve()
{
    for (size_t i = 0; i < m_Hosts.size(); ++i) {
        const QString name = QString::fromStdString(Cp1251ToUtf8(m_Hosts[i]));
        if (QHostAddress().setAddress(name))
            continue;
        ++m_nPending;
        // The index stays right while lookups run because hosts are only appended, never removed
        // or reordered.
        QHostInfo::lookupHost(name, m_pContext.get(), [this, i](const QHostInfo& info) {
            --m_nPending;
            if (info.error() != QHostInfo::NoError)
                return;  // the last known addresses stay
            std::vector<std::string> found;
            for (const QHostAddress& a : info.addresses())
                found.push_back(SCAddressText(a));
            m_Resolved[i] = std::move(found);
        });
    }
}

bool SCPeerFilter::IsAllowed(const std::string& address) const
{
    QHostAddress parsed;
    if (!parsed.setAddress(QString::fromStdString(address)))
        return false;
    const std::string canonical = SCAddressText(parsed);
    for (const auto& list : m_Resolved)
        if (std::find(list.begin(), list.end(), canonical) != list.end())
            return true;
    return false;
}
