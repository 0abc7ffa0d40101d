// Helpers of the equipment-model tests: a copy of the sample installation in a temporary folder,
// a window that records channel notices, and small builders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "platform/Window.h"
#include "foundation/LCHWNDMessages.h"
#include "tests/common/TempDir.h"

namespace devtest {

namespace fs = std::filesystem;

constexpr UINT kChanelMessage = 0x2402;

// The sample installation copied to a fresh temporary folder, removed again at the end.
class SampleCopy : public TestTempDir {
public:
    SampleCopy() { fs::copy(VESK_SAMPLE_DIR, Root(), fs::copy_options::recursive); }

    // The backslash form the system's code uses for a path inside the copy.
    std::string Win(const std::string& rel) const
    {
        std::string p = Path(rel);
        LCFileName::ToBackslashes(p);
        return p;
    }
    std::string Native(const std::string& rel) const { return Path(rel); }
    std::string TypeList() const { return Win("Data/Devices/Devices.ini"); }
    std::string DeviceTemplate() const { return Win("Object/Data/Devices/Device.ini"); }
    std::string SegmentTable() const { return Win("Object/Data/Segments/Segments.table"); }
    std::string DevicesDir() const { return Native("Object/Data/Devices"); }

    std::string Read(const std::string& rel) const
    {
        std::ifstream in(Native(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::ofstream(Native(rel), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& rel) const { return fs::exists(Native(rel)); }
    // Every file of the devices folder with its bytes.
    std::vector<std::pair<std::string, std::string>> DeviceFolder() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : fs::directory_iterator(DevicesDir()))
            out.emplace_back(e.path().filename().string(), Read("Object/Data/Devices/" + e.path().filename().string()));
        std::sort(out.begin(), out.end());
        return out;
    }

};

// A device file's six NUL-terminated values.
inline std::string DeviceFile(const std::string& type, unsigned number, unsigned port, const char* serial,
                              const char* address, unsigned speed)
{
    std::string s;
    for (const std::string& v : {type, std::to_string(number), std::to_string(port), std::string(serial),
                                 std::string(address), std::to_string(speed)})
        s += v + '\0';
    return s;
}

// Records every channel notice: the channel (lParam) in order.
class ChanelWnd : public CWnd {
public:
    ChanelWnd() { CreateHandle(); }
    ~ChanelWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kChanelMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        codes.push_back(wParam);
        chanels.push_back(reinterpret_cast<LCPTPIPDeviceChanel*>(lParam));
        return 0;
    }
    size_t Count(const LCPTPIPDeviceChanel* c) const { return static_cast<size_t>(std::count(chanels.begin(), chanels.end(), c)); }
    std::vector<WPARAM> codes;
    std::vector<LCPTPIPDeviceChanel*> chanels;
};

// Subscribes one window to every channel of the devices; keeps the records alive.
class ChanelSubscriptions {
public:
    void SubscribeAll(LCPTPIPDevice& device, HWND window)
    {
        for (DWORD row = 0; row < 3; ++row)
            for (DWORD i = 0; i < device.GetChanelCount(row); ++i) {
                m_records.push_back(std::make_unique<LCHWNDMessage>(window, kChanelMessage, 0));
                device.GetChanel(row, i)->Subscribe(m_records.back().get());
            }
    }

private:
    std::vector<std::unique_ptr<LCHWNDMessage>> m_records;
};

// True when the call throws LCBoundException* (the exception is deleted).
template <class F>
bool ThrowsBound(F f)
{
    try {
        f();
    } catch (LCBoundException* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

// A string array cell value: u32 count, then NUL-terminated names.
inline std::string NameList(const std::vector<std::string>& names)
{
    std::string s(4, '\0');
    const DWORD n = static_cast<DWORD>(names.size());
    std::memcpy(s.data(), &n, 4);
    for (const std::string& name : names)
        s += name + '\0';
    return s;
}

}  // namespace devtest
