// The device list of the bus: owns its devices, knows the device types (the type list
// "..\Data\Devices\Devices.ini" and each type's channel files) and reads and writes the numbered
// device files beside the template "..\Object\Data\Devices\Device.ini" (index DeviceItm.ini,
// files Device000.ini, Device001.ini, ...).
//
// The bus object wires in what the equipment rules need of it: its port list (line bytes for the
// renumbering, the threads to stop before the program ends), its segments (bound when a device is
// added, consulted by the output rules) and its output-channel table.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/LCFileStrFiles.h"
#include "foundation/LCPPtr.h"
#include "platform/WinTypes.h"

class LCPTPIP;
class LCPTPIPDevice;
class LCPTPIPPort;
class LCPTPIPSegments;
class SCOutChannelsParamDBT;

class LCPTPIPDevices : public LCPPtr {
public:
    // With more devices than this the renumbering counts the first four ports separately.
    static constexpr DWORD kSharedAddressLimit = 246;

    LCPTPIPDevices();
    ~LCPTPIPDevices() override;

    // Loads the device-type list, keeps the template and loads the devices from their files.
    // False when the devices could not all be read (see LoadFromFiles).
    bool Load(const std::string& typeListPath, LCPTPIP* bus, const std::string& deviceTemplate);
    // Reads the index file of the template and every device file it names. A missing or empty
    // index gives no devices and false; an index with a line that is no plain file name gives none
    // of its devices (it is named to the open load report). A listed file that is missing or unreadable is skipped with a warning;
    // a damaged one (fewer than six values) ends the loading with a warning. Devices with a serial
    // of 4 or less are dropped; then, only when every listed file was read, the addresses are
    // renumbered and the files saved again. A file with a value that is not wholly a number of its
    // form is damaged: its device is left out and nothing is renumbered or saved. False when
    // anything listed could not be read.
    bool LoadFromFiles();
    // Names to the open load report every device-type file that cannot be read or is damaged (its
    // devices get no channels), and the list itself when it is empty, damaged (not `names`: a line
    // not read whole or no file name) or cut short.
    void CheckTypeFiles(bool names, bool cut);
    // Writes one file per device (atomically), then the index of the files written, and only when
    // everything was written removes the files of the old index that are no longer listed (plain
    // names inside the devices folder only). Failures are shown; false when any occurred.
    bool SaveToFiles(const std::string& deviceTemplate);
    // The bus addresses 1, 2, 3, ... in list order, skipping the line bytes of the ports; with more
    // than kSharedAddressLimit devices each of the first four ports counts on its own. An address
    // is never 0 nor above 255: a device that would need one keeps its address.
    void Renumber();

    // Index of the type file whose line 0 is the name, or -1 (names compared as cut to
    // LCPTPIPStates::kMaxName bytes).
    int FindTypeIndex(const std::string& typeName);
    // Index of the first device with the serial and (given a name) that type name, or -1.
    int FindDevice(const char* typeName, DWORD serial) const;
    // The device whose state poll is the command, or null.
    LCPTPIPDevice* FindByStdCommand(const void* command) const;
    // Fills the list with the channel files of a row of the type (folder = the type file's);
    // false when the type is not in the type list. `lines` (when given) gets the line (from 1) of
    // the type file that names each channel file.
    bool LoadTypeChanels(DWORD row, const std::string& typeName, LCFileStrFiles& list,
                         std::vector<DWORD>* lines = nullptr);

    // A file of the device list that the last LoadFromFiles could not read whole, with what it cost:
    // the index, or a device file whose device was left out.
    struct UnreadFile {
        std::string path;
        std::string cause;
    };
    const std::vector<UnreadFile>& GetUnreadFiles() const { return m_Unread; }
    // A device file beside the index that the index does not name and whose device has the serial:
    // its path and the type it holds. None when the index did not read or no such file lies there.
    struct UnlistedDevice {
        std::string path;
        std::string type;
    };
    std::optional<UnlistedDevice> FindUnlistedDevice(DWORD serial) const;

    LCPTPIPDevice* GetDevice(DWORD index) const { return static_cast<LCPTPIPDevice*>(GetElem(index)); }
    LCFileStrFiles& GetTypeFiles() { return m_TypeFiles; }
    const std::string& GetTemplate() const { return m_strTemplate; }
    LCPTPIP* GetBus() const { return m_pBus; }

    // The ports of the bus: an LCPPtr of LCPTPIPPort* (the bus object itself); not owned.
    void SetPorts(const LCPPtr* ports) { m_pPorts = ports; }
    const LCPPtr* GetPorts() const { return m_pPorts; }
    void SetSegments(LCPTPIPSegments* segments) { m_pSegments = segments; }
    LCPTPIPSegments* GetSegments() const { return m_pSegments; }
    void SetOutChannels(SCOutChannelsParamDBT* table) { m_pOutChannels = table; }
    SCOutChannelsParamDBT* GetOutChannels() const { return m_pOutChannels; }

    // What a No to the missing-device question ends with: every port's threads are stopped and
    // joined, then the exit function runs (std::exit by default; tests put their own).
    using ExitFn = void (*)(int code);
    static ExitFn SetExitFunction(ExitFn fn);
    void EndProgram(int code);
    // The exit function alone (no ports known).
    static void Exit(int code);

    // File names of a template: "<folder><title>Itm<ext>" and "<title>%03u<ext>".
    static std::string IndexPath(const std::string& deviceTemplate);
    static std::string DeviceFileName(const std::string& deviceTemplate, DWORD counter);
    static std::string Folder(const std::string& path);

protected:
    // Adding a device loads its channel rows and binds the segments with its serial; removing one
    // unbinds its segments and deletes it.
    void OnAddElem(void* p, DWORD index) override;
    void OnDelElem(void* p, DWORD index) override;

private:
    void LoadChanels(LCPTPIPDevice* device);
    // The path of the type file of a type name; empty when the list has none.
    std::string TypeFilePath(const std::string& typeName);
    // Devices whose type is in no type file, by their type and file: where one byte tells the type
    // apart from a type file's name, the damaged file of the two is named to the open load report.
    void CheckUnknownTypes(const std::vector<std::pair<std::string, std::string>>& unknown);
    bool IsLineByte(DWORD address) const;
    LCPTPIPPort* GetPort(DWORD index) const;

    void Unread(const std::string& path, const std::string& cause) { m_Unread.push_back({path, cause}); }

    LCFileStrFiles m_TypeFiles;
    std::vector<UnreadFile> m_Unread;
    std::unordered_set<std::string> m_Listed;  // the names the index gave at the last load
    std::vector<DWORD> m_TypeLines;  // the line (from 1) of each name of the type list
    std::string m_strTemplate;
    LCPTPIP* m_pBus = nullptr;
    const LCPPtr* m_pPorts = nullptr;
    LCPTPIPSegments* m_pSegments = nullptr;
    SCOutChannelsParamDBT* m_pOutChannels = nullptr;
};
