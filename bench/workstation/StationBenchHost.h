// The station links' host of the benchmarks: no window, no archive, no segments; packets of the
// accepted connections go to the message handling when one is given.
#pragma once

#include <string>

#include "workstation/network/SCHandover.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationHost.h"
#include "workstation/network/SCStationMessages.h"

class StationBenchHost : public SCStationHost, public SCSegmentSide, public SCHandoverSide {
public:
    CWnd* GetLinkWindow() override { return nullptr; }
    void PostStationEvent(const std::string&, const std::string&) override {}
    LCPTPIPSegments* GetSegments() override { return nullptr; }
    SCNetSettings& GetNetSettings() override { return net; }
    bool FindSegment(const std::string&, SCSegmentInfo&) override { return false; }
    bool SetMirrorState(const std::string&, DWORD, bool) override { return false; }
    void SwitchOwnSegment(const std::string&, bool) override {}
    void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) override
    {
        if (messages)
            messages->OnServerPacket(client, strings);
    }

    SCNetSettings net;
    SCStationMessages* messages = nullptr;
};
