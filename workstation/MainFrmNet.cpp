// The main frame as the station links' host: their construction from the segment table, their start
// when the window exists, their end before the window goes, and the archive events they write.
#include <ctime>

#include "workstation/MainFrm.h"
#include "workstation/network/SCStationLinks.h"

void CMainFrame::PostStationEvent(const std::string& source, const std::string& message)
{
    PostArchiveEvent(7, time(nullptr), source, message);
}

void CMainFrame::CreateStationLinks()
{
    m_pLinks = std::make_unique<SCStationLinks>(
        *this, SCStationLinkSettings{m_Settings.m_strStationAddress, m_Settings.m_AllowedStations});
    // After the remote segments are bound: their serial numbers are 0 by now.
    m_pLinks->Build(m_Bus.GetSegments());
}

void CMainFrame::StartStationLinks()
{
    if (!m_pLinks)
        return;
    int error = 0;
    if (!m_pLinks->Start(&error)) {
        // The station still runs and connects out; the operator sees why nobody can connect to it.
        const SCStationLinkSettings& s = m_pLinks->GetSettings();
        PostStationEvent((s.stationAddress.empty() ? std::string("*") : s.stationAddress) + ":" +
                             std::to_string(s.listenPort),
                         "Вх. подключения не принимаются (" + std::to_string(error) + ")");
    }
}

void CMainFrame::DestroyStationLinks()
{
    m_pLinks.reset();
}
