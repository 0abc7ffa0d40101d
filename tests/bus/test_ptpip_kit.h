// Helpers of the bus-object tests: the notify window that hands port events to the bus, writing
// an output-channel file, and a copy of the sample installation loaded into a bus.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPPort.h"
#include "foundation/LCASTR.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "tests/bus/BusTestKit.h"
#include "tests/bus/test_devices_kit.h"

namespace ptpiptest {

// The workstation's side of the bus: port events go to LCPTPIP::OnPortEvent, completed polls and
// converter notices to the hooks. A port may still have an event queued when its bus goes: a test
// sets bus to nullptr before the bus goes.
class BusWnd : public CWnd {
public:
    BusWnd() { CreateHandle(); }
    ~BusWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == bustest::kPortMessage && bus) {
            if (beforeEvent)
                beforeEvent(wParam);
            results.push_back(bus->OnPortEvent(wParam));
            return 0;
        }
        if (message == bustest::kCommandMessage && onCommand) {
            onCommand(wParam, reinterpret_cast<LCPTPIPCommand*>(lParam));
            return 0;
        }
        if (message == bustest::kNoticeMessage && onNotice) {
            onNotice(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    size_t Count(int result) const { return static_cast<size_t>(std::count(results.begin(), results.end(), result)); }

    LCPTPIP* bus = nullptr;
    std::vector<int> results;
    // Runs before each port event reaches the bus.
    std::function<void(WPARAM)> beforeEvent;
    std::function<void(WPARAM, LCPTPIPCommand*)> onCommand;
    std::function<void(WPARAM)> onNotice;
};

struct OutRow {
    std::string name;
    bool nc;
    bool manual;
    DWORD autoOff;
    std::vector<std::string> inputs;
};

inline void WriteOutChannels(const std::string& path, const std::vector<OutRow>& rows)
{
    SCOutChannelsParamDBT t;
    for (const OutRow& r : rows) {
        LCASTR list;
        for (const std::string& n : r.inputs)
            list.InsStr(list.GetCount(), n.c_str(), 1);
        const DWORD i = t.AddRecord();
        t.SetRecord(r.name.c_str(), i, r.nc, r.manual, r.autoOff, list.GetData());
    }
    LCFileIOWin file(path, LCFILEIO_READ | LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
    LCPackerFile packer(&file);
    t.PackSave(packer);
    packer.Complete();
}

// The records of a bus's output-channel table.
inline std::vector<OutRow> ReadOutChannels(SCOutChannelsParamDBT& t)
{
    std::vector<OutRow> rows;
    for (DWORD r = 0; r < t.m_nRecords; ++r) {
        LCDBRecord rec = t[r];
        OutRow row{rec[0u].GetValueAsSZ(), rec[1u].GetValueAsBOOL() != 0, rec[2u].GetValueAsBOOL() != 0,
                   rec[3u].GetValueAsU32(), {}};
        LCASTR list(rec[4u].GetValue(), rec[4u].GetSize());
        for (DWORD i = 0; i < list.GetCount(); ++i)
            row.inputs.push_back(list.GetStr(i));
        rows.push_back(row);
    }
    return rows;
}

inline bool operator==(const OutRow& a, const OutRow& b)
{
    return a.name == b.name && a.nc == b.nc && a.manual == b.manual && a.autoOff == b.autoOff && a.inputs == b.inputs;
}

inline std::ostream& operator<<(std::ostream& os, const OutRow& r)
{
    return os << "{" << r.name.size() << " bytes, nc " << r.nc << ", manual " << r.manual << ", " << r.autoOff << " s, "
              << r.inputs.size() << " inputs}";
}

// A segment record line of the sample's segment table.
inline std::string SegmentLine(const std::string& name, const std::string& type, const std::string& kind,
                               const std::string& chanel, const std::string& serial)
{
    return "|" + name + "|" + type + "|" + kind + "|" + chanel + "|" + serial + "\r\n";
}

// The sample installation in a temporary folder, with extra devices and segments a test adds
// before it loads.
class Installation {
public:
    std::string PortList() const { return copy.Win("Object/Data/PTPIP/PTPIP.ini"); }
    std::string OutChannels() const { return copy.Win("Object/Data/Settings/OutChannels.tbl"); }
    std::string OutChannelsNative() const { return copy.Native("Object/Data/Settings/OutChannels.tbl"); }

    // Appends a device file to the device index.
    void AddDevice(const std::string& type, unsigned port, const char* serial, const char* address, unsigned speed)
    {
        const std::string index = "Object/Data/Devices/DeviceItm.ini";
        std::string text = copy.Read(index);
        const unsigned n = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
        char name[32];
        std::snprintf(name, sizeof name, "Extra%03u.ini", n);
        copy.Write("Object/Data/Devices/" + std::string(name), devtest::DeviceFile(type, n + 1, port, serial, address, speed));
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        copy.Write(index, text + name + "\r\n");
    }
    // Appends segment records (and counts them in the parameter line).
    void AddSegments(const std::vector<std::string>& lines)
    {
        const std::string rel = "Object/Data/Segments/Segments.table";
        std::string text = copy.Read(rel);
        // The parameter line "|1|10|<records>|6|" counts the sample's records.
        const std::string head = "|1|10|";
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos);
        const size_t end = text.find('|', at + head.size());
        ASSERT_NE(end, std::string::npos);
        const unsigned records = static_cast<unsigned>(std::stoul(text.substr(at + head.size(), end - at - head.size()))) +
                                 static_cast<unsigned>(lines.size());
        text.replace(at, end - at, head + std::to_string(records));
        if (text.back() != '\n')
            text += "\r\n";
        for (const std::string& l : lines)
            text += l;
        copy.Write(rel, text);
    }

    // Devices, segments and output channels (no ports).
    void LoadModel(LCPTPIP& bus)
    {
        ASSERT_TRUE(bus.GetDevices().Load(copy.TypeList(), &bus, copy.DeviceTemplate()));
        ASSERT_TRUE(bus.GetSegments().Load(copy.SegmentTable(), &bus.GetDevices()));
        bus.LoadOutChannels(OutChannels());
    }

    LCPTPIPDevice* Device(LCPTPIP& bus, DWORD serial)
    {
        const int i = bus.GetDevices().FindDevice(nullptr, serial);
        return i < 0 ? nullptr : bus.GetDevices().GetDevice(static_cast<DWORD>(i));
    }
    LCPTPIPSegment* Segment(LCPTPIP& bus, const char* name)
    {
        const int i = bus.GetSegments().FindSegment(name);
        return i < 0 ? nullptr : bus.GetSegments().GetSegment(static_cast<DWORD>(i));
    }

    devtest::SampleCopy copy;
};

}  // namespace ptpiptest
