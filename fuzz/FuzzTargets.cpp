// The readers of the program's table files, each fed its file made from the input. The compressed
// files (RAS.dbc, Adjust.tbl, Scheme.table) take the input as the packed table and are written
// compressed as the program writes them, so that the mutations reach the table and not only the
// compressed stream (which "appdata" fuzzes on its own). Starting inputs are the sample
// installation's files and tables the program's own writers make.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPState.h"
#include "devicedlg/adjust/SCAdjustDBT.h"
#include "foundation/LCAppData.h"
#include "foundation/LCAppDataCom.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCDBCell.h"
#include "foundation/LCDBTNamedValues.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCDBTableException.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCFileName.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerFile.h"
#include "foundation/LCPackerMem.h"
#include "foundation/LCWorkstationSettings.h"
#include "fuzz/FuzzTarget.h"
#include "platform/DialUpSim.h"
#include "platform/Window.h"
#include "rights/SCRAS.h"
#include "workstation/SCUncheckedDBT.h"
#include "workstation/modem/WSModemManager.h"
#include "workstation/scheme/PCScheme.h"
#include "workstation/scheme/SCSchemeFileDBT.h"

namespace fs = std::filesystem;

const std::string& FuzzWorkDir()
{
    // Never destroyed: the folder is removed at exit, after the statics have gone.
    static const std::string* dir = [] {
        // Memory-backed when the system has it: every run writes its file.
        char tmpl[64];
        std::snprintf(tmpl, sizeof tmpl, "%s/vesk_fuzz_XXXXXX", fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
        if (!::mkdtemp(tmpl))
            std::abort();
        auto* made = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(FuzzWorkDir(), ec);
        });
        return made;
    }();
    return *dir;
}

namespace {

std::string WorkPath(const std::string& name) { return FuzzWorkDir() + "/" + name; }

std::string Win(std::string path)
{
    LCFileName::ToBackslashes(path);
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string Sample(const std::string& rel) { return ReadFile(std::string(VESK_SAMPLE_DIR) + "/" + rel); }

// A text file as an editor that writes LF line ends saves it.
std::string LfEnds(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// Each text seed also with LF line ends: the readers take both.
std::vector<std::string> WithLfEnds(std::vector<std::string> seeds)
{
    const size_t count = seeds.size();
    for (size_t i = 0; i < count; ++i)
        if (seeds[i].find("\r\n") != std::string::npos)
            seeds.push_back(LfEnds(seeds[i]));
    return seeds;
}

// Runs f; the engine's and the packer's exceptions are a failure result there.
template <class F>
bool Try(F&& f)
{
    try {
        f();
        return true;
    } catch (CException* e) {
        // The report is built as a handler would show it.
        char text[2048];
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        return false;
    }
}

std::string Packed(LCDBTable& table)
{
    LCMemBlock mem(FALSE, TRUE);
    LCPackerMem packer(&mem);
    table.PackSave(packer);
    packer.Complete();
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), mem.GetSize());
}

void ToMem(LCMem& mem, const std::string& bytes)
{
    mem.SetSize(static_cast<DWORD>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(mem.GetBuffer(), bytes.data(), bytes.size());
}

LCAppDataCom FileCom(const std::string& path)
{
    LCAppDataCom com;
    com.SetFilePath(path);
    return com;
}

// Writes the bytes as a compressed application-data file (the compressor's identity, then its
// stream), as the program stores its tables.
void WriteCompressed(const std::string& path, const std::string& bytes)
{
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    if (!c.Compress(out, bytes.data(), static_cast<DWORD>(bytes.size())))
        std::abort();
    WriteFile(path, std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize()));
}

// The packed table inside a compressed file of the program.
std::string Uncompressed(const std::string& path)
{
    LCMemBlock mem(FALSE, TRUE);
    GUID found;
    LCAppData data;
    if (data.LoadMemCompress(LCCompressorSHC::ClassID, &found, mem, FileCom(path)) != LCAPPDATA_OK)
        return std::string();
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), mem.GetSize());
}

std::string UncompressedSample(const std::string& rel)
{
    const std::string path = WorkPath("seed.bin");
    WriteFile(path, Sample(rel));
    return Uncompressed(path);
}

// ---- The raw table -------------------------------------------------------------------------

void Exercise(LCDBTable& t, int depth);

// Reads a cell by its own type and, for a BIN value, the table and the list it may hold.
void ReadCell(LCDBTable& t, DWORD c, int depth)
{
    std::string text;
    LCDBCell cell(&t, c);
    Try([&] { cell.GetCount(), cell.GetName(), cell.GetTypeName(), cell.ViewValueAsText(text); });
    Try([&] { cell.GetFieldName(); });
    Try([&] {
        switch (LCDBEffectiveType(cell.GetType())) {
        case LCDB_TYPE: cell.GetValueAsTYPE(); break;
        case LCDB_BOOL: cell.GetValueAsBOOL(); break;
        case LCDB_U8: cell.GetValueAsU8(); break;
        case LCDB_I32: cell.GetValueAsI32(); break;
        case LCDB_U32: cell.GetValueAsU32(); break;
        case LCDB_U64: cell.GetValueAsU64(); break;
        case LCDB_SZ: std::strlen(cell.GetValueAsSZ()); break;
        case LCDB_ASZ: cell.GetValueAsASZ(); break;
        default: cell.GetValueAsSZ(); break;  // another type: the mismatch report
        }
    });
    if (depth < 2 && cell.IsValuePresent() && LCDBEffectiveType(cell.GetType()) == LCDB_BIN) {
        LCDBTable inner;
        inner.InternalInit();
        if (Try([&] { cell.PackLoadTableFromBIN(inner); }))
            Exercise(inner, depth + 1);
        LCDBTNamedValues list;
        Try([&] { cell.PackLoadNamedValuesFromBIN(list); });
    }
}

// Everything a loaded table offers; a loaded table saves and loads back to the same bytes.
void Exercise(LCDBTable& t, int depth)
{
    for (DWORD f = 0; f < t.m_nFields; ++f)
        Try([&] { t.FindField(t.GetFieldName(f)), t.GetFieldType(f), t.GetFieldDesc(f), t.PeekFieldName(f); });
    for (DWORD c = 0; c < t.GetCellCount(); ++c)
        ReadCell(t, c, depth);
    const std::string saved = Packed(t);
    LCDBTable again;
    again.InternalInit();
    LCMemBlock mem(FALSE, TRUE);
    ToMem(mem, saved);
    LCPackerMem packer(&mem);
    again.PackLoad(packer);
    packer.Complete();
    if (Packed(again) != saved)
        FuzzFail("a loaded table saved and loaded again differs");
    Try([&] {
        t.AddField("Added", LCDB_U32, "");
        t[t.AddRecord()][t.m_nFields - 1].SetValueAsU32(7);
        t.DelRecord(0, 1);
    });
}

std::vector<std::string> TableSeeds();

void RunTable(const std::string& input)
{
    LCDBTable t;
    t.InternalInit();
    LCMemBlock mem(FALSE, TRUE);
    ToMem(mem, input);
    bool loaded = Try([&] {
        LCPackerMem packer(&mem);
        t.PackLoad(packer);
        packer.Complete();
    });
    if (loaded)
        Exercise(t, 0);
}

// ---- RAS.dbc -------------------------------------------------------------------------------

std::vector<std::string> RasSeeds() { return {UncompressedSample("Object/Data/Settings/RAS.dbc")}; }

void RunRas(const std::string& input)
{
    // One rights object for the run, as the program has one: each file is loaded into it anew.
    static SCRAS* ras = [] {
        std::string error;
        return new SCRAS(Win(WorkPath("none.dbc")), error);
    }();
    const std::string path = WorkPath("RAS.dbc");
    WriteCompressed(path, input);
    ras->m_strPath = Win(path);
    std::string error;
    if (ras->Load(error))
        ras->GetUserDisplayName(error, ras->m_CurrentUser.m_ID);
}

// ---- OutChannels.tbl -----------------------------------------------------------------------

// The sample installation's devices and segments, loaded once.
LCPTPIP& Bus()
{
    static LCPTPIP* bus = [] {
        const std::string root = WorkPath("sample");
        fs::copy(VESK_SAMPLE_DIR, root, fs::copy_options::recursive);
        auto* b = new LCPTPIP();
        if (!b->GetDevices().Load(Win(root + "/Data/Devices/Devices.ini"), b, Win(root + "/Object/Data/Devices/Device.ini")) ||
            !b->GetSegments().Load(Win(root + "/Object/Data/Segments/Segments.table"), &b->GetDevices()))
            std::abort();
        return b;
    }();
    return *bus;
}

std::vector<std::string> OutChannelsSeeds() { return {Sample("Object/Data/Settings/OutChannels.tbl")}; }

void RunOutChannels(const std::string& input)
{
    LCPTPIP& bus = Bus();
    const std::string path = WorkPath("OutChannels.tbl");
    WriteFile(path, input);
    bus.LoadOutChannels(Win(path));
    SCOutChannelsParamDBT& t = bus.GetOutChannels();
    for (DWORD r = 0; r < t.m_nRecords; ++r)
        std::strlen(t[r][0u].GetValueAsSZ());
}

// ---- Workstation.ini -----------------------------------------------------------------------

std::vector<std::string> SettingsSeeds()
{
    return WithLfEnds({Sample("Object/Data/Settings/Workstation.ini"),
                       "PowerOffOnExit=0\r\nStationAddress=10.0.0.5\r\nStationPort=7998\r\nAllowedStations=post2.local, "
                       "10.0.0.7,::1\r\n; comment\r\n"});
}

void RunSettings(const std::string& input)
{
    LCWorkstationSettings s;
    s.Parse(input);
    std::strlen(s.WarningsText().c_str());
}

// ---- State names (DevStates.ini and its state files) ---------------------------------------

const std::string& StatesDir()
{
    static const std::string dir = [] {
        const std::string d = WorkPath("states");
        fs::copy(std::string(VESK_SAMPLE_DIR) + "/Data/Devices/States", d, fs::copy_options::recursive);
        return d;
    }();
    return dir;
}

std::vector<std::string> StatesSeeds()
{
    return WithLfEnds({Sample("Data/Devices/States/DevStates.ini"), Sample("Data/Devices/States/InStates.ini")});
}

// The input is the state list and also its first state file, so that both readers see it.
void RunStates(const std::string& input)
{
    const std::string& dir = StatesDir();
    WriteFile(dir + "/List.ini", input);
    WriteFile(dir + "/Dev0.ini", input);
    LCPTPIPLoadReport report;
    LCPTPIPStates states;
    states.Load(Win(dir + "/List.ini"));
    for (DWORD i = 0; i <= states.GetCount(); ++i)
        std::strlen(states.GetName(i).c_str());
}

// ---- The item lists (Devices.ini, DeviceItm.ini) -------------------------------------------

struct ItemFiles {
    std::string root;
    std::vector<std::pair<std::string, std::string>> devices;  // Object/Data/Devices: name, bytes
};

const ItemFiles& Items()
{
    static const ItemFiles items = [] {
        ItemFiles f;
        f.root = WorkPath("items");
        fs::create_directories(f.root + "/Object/Data");
        fs::copy(std::string(VESK_SAMPLE_DIR) + "/Data", f.root + "/Data", fs::copy_options::recursive);
        const std::string devices = std::string(VESK_SAMPLE_DIR) + "/Object/Data/Devices";
        fs::create_directories(f.root + "/Object/Data/Devices");
        for (const auto& e : fs::directory_iterator(devices))
            f.devices.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
        return f;
    }();
    return items;
}

// The first byte chooses the list the rest is: even the index of the devices, odd the type list.
std::vector<std::string> ItemsSeeds()
{
    return WithLfEnds({std::string(1, '\0') + Sample("Object/Data/Devices/DeviceItm.ini"),
                       std::string(1, '\1') + Sample("Data/Devices/Devices.ini")});
}

void RunItems(const std::string& input)
{
    const ItemFiles& f = Items();
    // A load that renumbers saves the device files again: every run starts from the sample's.
    for (const auto& [name, bytes] : f.devices)
        WriteFile(f.root + "/Object/Data/Devices/" + name, bytes);
    const bool typeList = !input.empty() && (input[0] & 1);
    const std::string rest = input.empty() ? std::string() : input.substr(1);
    WriteFile(f.root + "/Data/Devices/Devices.ini", typeList ? rest : Sample("Data/Devices/Devices.ini"));
    if (!typeList)
        WriteFile(f.root + "/Object/Data/Devices/DeviceItm.ini", rest);
    LCPTPIPLoadReport report;
    LCPTPIP bus;
    bus.GetDevices().Load(Win(f.root + "/Data/Devices/Devices.ini"), &bus, Win(f.root + "/Object/Data/Devices/Device.ini"));
    for (DWORD i = 0; i < bus.GetDevices().GetCount(); ++i)
        std::strlen(bus.GetDevices().GetDevice(i)->GetTypeName().c_str());
}

// ---- A device file (Device000.ini) ---------------------------------------------------------

std::vector<std::string> DeviceFileSeeds()
{
    return {Sample("Object/Data/Devices/Device000.ini"), Sample("Object/Data/Devices/Device003.ini")};
}

// The sample's devices with the input as the first device file. A file the load names as damaged
// costs no other file and is itself kept as it is.
void RunDeviceFile(const std::string& input)
{
    const ItemFiles& f = Items();
    const std::string folder = f.root + "/Object/Data/Devices/";
    for (const auto& [name, bytes] : f.devices)
        WriteFile(folder + name, bytes);
    WriteFile(folder + "Device000.ini", input);
    WriteFile(f.root + "/Data/Devices/Devices.ini", Sample("Data/Devices/Devices.ini"));
    bool named = false;
    {
        LCPTPIPLoadReport report;
        LCPTPIP bus;
        bus.GetDevices().Load(Win(f.root + "/Data/Devices/Devices.ini"), &bus, Win(folder + "Device.ini"));
        for (DWORD i = 0; i < bus.GetDevices().GetCount(); ++i)
            std::strlen(bus.GetDevices().GetDevice(i)->GetTypeName().c_str());
        for (const LCPTPIPLoadReport::File& file : report.GetFiles())
            named = named || file.path == folder + "Device000.ini";
    }
    if (!named)
        return;
    if (ReadFile(folder + "Device000.ini") != input)
        FuzzFail("a device file named as damaged was rewritten");
    for (const auto& [name, bytes] : f.devices)
        if (name != "Device000.ini" && ReadFile(folder + name) != bytes)
            FuzzFail("a damaged device file cost another device file");
}

// ---- The port list (PTPIP.ini) and a port file ---------------------------------------------

const std::string& PortsDir()
{
    static const std::string dir = [] {
        const std::string d = WorkPath("ports");
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The first byte chooses the file the rest is: even the port list, odd the first port file.
std::vector<std::string> PortsSeeds()
{
    return WithLfEnds({std::string(1, '\0') + Sample("Object/Data/PTPIP/PTPIP.ini"),
                       std::string(1, '\1') + Sample("Object/Data/PTPIP/Port0001.ini")});
}

// The list is the sample's or the input. A list the load finds damaged is never written; one that
// loses the line of a missing file keeps every line the system could not have written.
void RunPorts(const std::string& input)
{
    const std::string& dir = PortsDir();
    const bool portFile = !input.empty() && (input[0] & 1);
    const std::string rest = input.empty() ? std::string() : input.substr(1);
    const std::string list = portFile ? Sample("Object/Data/PTPIP/PTPIP.ini") : rest;
    WriteFile(dir + "/PTPIP.ini", list);
    WriteFile(dir + "/Port0001.ini", portFile ? rest : Sample("Object/Data/PTPIP/Port0001.ini"));
    WriteFile(dir + "/Port0002.ini", Sample("Object/Data/PTPIP/Port0002.ini"));
    LCPTPIPLoadReport report;
    LCPTPIP bus;
    bus.LoadPorts(Win(dir + "/PTPIP.ini"));
    for (DWORD i = 0; i < bus.GetPortCount(); ++i)
        std::strlen(bus.GetPort(i)->GetPortText().c_str());
    const std::string after = ReadFile(dir + "/PTPIP.ini");
    for (const LCPTPIPLoadReport::File& file : report.GetFiles()) {
        if (file.path == dir + "/PTPIP.ini" && file.cause.rfind("файл повреждён", 0) == 0 && after != list)
            FuzzFail("a port list found damaged was rewritten");
        if (portFile && file.path == dir + "/Port0001.ini" && file.cause.rfind("файл повреждён", 0) == 0 &&
            ReadFile(dir + "/Port0001.ini") != rest)
            FuzzFail("a port file read only in part was rewritten");
        // A port file said unchanged keeps its bytes, whichever file the list gave first for its number.
        const std::string port1 = portFile ? rest : Sample("Object/Data/PTPIP/Port0001.ini");
        for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"/Port0001.ini", port1},
                                          {"/Port0002.ini", Sample("Object/Data/PTPIP/Port0002.ini")}})
            if (file.path == dir + name && file.cause.find("файл не изменён") != std::string::npos &&
                ReadFile(dir + name) != bytes)
                FuzzFail("a port file said unchanged was written");
    }
    if (after == list)
        return;
    // Lines end at LF, with or without a CR before it; the list is written again with CR LF.
    for (size_t at = 0; at < list.size();) {
        const size_t lf = std::min(list.find('\n', at), list.size());
        const size_t end = lf > at && lf < list.size() && list[lf - 1] == '\r' ? lf - 1 : lf;
        const std::string line = list.substr(at, end - at);
        if (!LCFileName::IsAsciiName(line) && ("\r\n" + after + "\r\n").find("\r\n" + line + "\r\n") == std::string::npos)
            FuzzFail("a port list lost a line the system could not have written");
        at = lf + 1;
    }
}

// ---- Modem.tbl -----------------------------------------------------------------------------

class Frame : public CWnd, public WSModemFrame {
public:
    Frame() { CreateHandle(); }
    ~Frame() override { DestroyWindow(); }
    CWnd* GetModemWnd() override { return this; }
    void PostArchiveEvent(int, time_t, const std::string&, const std::string&) override {}
};

std::vector<std::string> ModemSeeds()
{
    // The link table as the configuration tool writes it: the logon account in the descriptions.
    std::vector<std::string> out;
    for (int links = 0; links < 3; ++links) {
        LCDBTable t;
        t.InternalInit();
        t.AddField("IS_OUTCOMING", LCDB_BOOL, links ? "\xB2\xBE\xB9" : nullptr);
        t.AddField("ENTRY_NAME", LCDB_SZ, links ? "\xAF\xB0" : nullptr);
        for (int i = 0; i < links; ++i) {
            const DWORD r = t.AddRecord();
            t[r][0u].SetValueAsBOOL(i % 2 == 0);
            t[r][1u].SetValueAsSZ(i ? "Пост 2" : "Пост 1");
        }
        out.push_back(Packed(t));
    }
    return out;
}

void RunModem(const std::string& input)
{
    static SimDialUpService sim;
    static Frame* frame = [] {
        SetDialUpService(&sim);
        return new Frame();
    }();
    const std::string path = WorkPath("Modem.tbl");
    WriteFile(path, input);
    {
        WSModemManager manager;
        try {
            manager.Load(*frame, Win(path));
        } catch (int code) {
            if (code != WSModemManager::kLoadError)
                throw;
        }
        for (DWORD i = 0; i < manager.GetCount(); ++i)
            manager.GetLink(i);
        manager.GetLogonName().size();
        if (manager.GetCount())
            manager.DelElem(0, manager.GetCount());
    }
    while (PumpPostedMessages()) {
    }
}

// ---- Unchecked.tbl -------------------------------------------------------------------------

std::vector<std::string> UncheckedSeeds()
{
    const std::string path = WorkPath("seed.tbl");
    std::vector<std::string> out;
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"Север: зона 1"}, std::vector<std::string>{"Север: зона 1", "Ворота: калитка", "Пост 2: зона 1"}}) {
        SCUncheckedDBT::Save(path, names);
        out.push_back(ReadFile(path));
    }
    return out;
}

void RunUnchecked(const std::string& input)
{
    const std::string path = WorkPath("Unchecked.tbl");
    WriteFile(path, input);
    std::vector<std::string> names;
    std::string error;
    DWORD code = 0;
    SCUncheckedDBT::Load(Win(path), names, error, code);
}

// ---- Adjust.tbl ----------------------------------------------------------------------------

std::vector<std::string> AdjustSeeds()
{
    SCAdjustDBT t;
    std::vector<std::string> out{Packed(t)};
    for (const char* s : {"Север: зона 1", "Ворота: калитка"}) {
        const DWORD r = t.AddSegmentRow(s);
        t.SetLevels(r, 30 + r, 50, 99);
        t[r][SCAdjustDBT::FieldEnable].SetValueAsBOOL(r == 0);
    }
    out.push_back(Packed(t));
    return out;
}

void RunAdjust(const std::string& input)
{
    const std::string path = WorkPath("Adjust.tbl");
    WriteCompressed(path, input);
    SCAdjustDBT t;
    std::string error;
    if (t.Load(path, error) == LCAPPDATA_OK)
        for (DWORD r = 0; r < t.m_nRecords; ++r) {
            BYTE level = 0;
            t.ChooseLevel(r, -20, level);
            t.FindEnabledRow(t[r][0u].GetValueAsSZ());
        }
}

// ---- Scheme.table --------------------------------------------------------------------------

// The segment names of the sample scheme.
const PCSchemeSegmentNames& SchemeSegments()
{
    static const PCSchemeSegmentNames names = [] {
        PCSchemeSegmentNames n;
        const std::string path = WorkPath("seed.table");
        WriteFile(path, Sample("Object/Schemes/Scheme.table"));
        SCSchemeFileDBT t;
        LCAppData data;
        GUID found;
        if (data.LoadDBTableCompress(t, FileCom(path), GUID_NULL, &found) == LCAPPDATA_OK)
            for (DWORD r = 0; r < t.m_nRecords; ++r)
                n.m_Names.push_back(t.GetSchemeRecord(r).strName);
        n.m_Names.push_back("Нет в схеме");
        return n;
    }();
    return names;
}

std::vector<std::string> SchemeSeeds() { return {UncompressedSample("Object/Schemes/Scheme.table")}; }

void RunScheme(const std::string& input)
{
    const std::string path = WorkPath("Scheme.table");
    WriteCompressed(path, input);
    PCScheme scheme(SchemeSegments(), path);
    for (DWORD i = 0; i < scheme.GetObjectCount(); ++i)
        scheme.GetObject(i)->m_pBlock->GetCount();
}

// ---- The compressed file itself ------------------------------------------------------------

std::vector<std::string> AppDataSeeds()
{
    std::vector<std::string> out{Sample("Object/Data/Settings/RAS.dbc"), Sample("Object/Schemes/Scheme.table")};
    const std::string path = WorkPath("seed.dbc");
    WriteCompressed(path, AdjustSeeds().back());
    out.push_back(ReadFile(path));
    return out;
}

void RunAppData(const std::string& input)
{
    const std::string path = WorkPath("File.dbc");
    WriteFile(path, input);
    LCMemBlock mem(FALSE, TRUE);
    GUID found;
    LCAppData data;
    data.LoadMemCompress(LCCompressorSHC::ClassID, &found, mem, FileCom(path));
}

std::vector<std::string> TableSeeds()
{
    std::vector<std::string> out;
    for (auto seeds : {RasSeeds, OutChannelsSeeds, ModemSeeds, UncheckedSeeds, AdjustSeeds, SchemeSeeds})
        for (std::string& s : seeds())
            out.push_back(std::move(s));
    // A table of every writable type, with a table and a named-value list in BIN cells.
    LCDBTable t;
    t.InternalInit();
    t.AddField("Any", LCDB_UNDEFINED, "Любой");
    t.AddField("List", LCDB_ASZ, "Список");
    t.AddField("Bin", LCDB_BIN, "Таблица");
    for (int i = 0; i < 9; ++i)
        t.AddRecord();
    t[0u][0u].SetValueAsBOOL(true);
    t[1u][0u].SetValueAsI8(-3);
    t[2u][0u].SetValueAsU8(200);
    t[3u][0u].SetValueAsI32(-70000);
    t[4u][0u].SetValueAsU32(70000);
    t[5u][0u].SetValueAsI64(-5);
    t[6u][0u].SetValueAsU64(1ull << 40);
    const LONG arr[] = {1, -2, 3};
    t[7u][0u].SetValueAsPI32(3, arr);
    t[8u][0u].SetValueAsSZ("Участок");
    const BYTE list[] = {2, 0, 0, 0, 'x', 0, 'y', 0};
    t[0u][1u].SetValueAsASZ(list);
    LCDBTable inner;
    inner.InternalInit();
    inner.AddField("Key", LCDB_SZ, "Ключ");
    inner[inner.AddRecord()][0u].SetValueAsSZ("Север");
    LCDBCell bin = t[0u][2u];
    bin.PackSaveTableToBIN(inner);
    LCDBTNamedValues named;
    named.SetValueAsU32("Timeout", 30);
    LCDBCell bin2 = t[1u][2u];
    bin2.PackSaveNamedValuesToBIN(named);
    out.push_back(Packed(t));
    return out;
}

}  // namespace

const std::vector<FuzzTarget>& FuzzTargets()
{
    static const std::vector<FuzzTarget> targets = {
        {"table", "a packed table of any class (LCDBTable::PackLoad), read cell by cell and saved again", TableSeeds,
         RunTable},
        {"ras", "RAS.dbc, the rights database (SCRAS::Load)", RasSeeds, RunRas},
        {"outchannels", "OutChannels.tbl, the output-channel settings (LCPTPIP::LoadOutChannels)", OutChannelsSeeds,
         RunOutChannels},
        {"modem", "Modem.tbl, the modem links (WSModemManager::Load)", ModemSeeds, RunModem},
        {"unchecked", "Unchecked.tbl, the disarmed segments (SCUncheckedDBT::Load)", UncheckedSeeds, RunUnchecked},
        {"adjust", "Adjust.tbl, the automatic adjustment (SCAdjustDBT::Load)", AdjustSeeds, RunAdjust},
        {"scheme", "Scheme.table, the scheme objects (PCSchemeBase::LoadSchemeTable)", SchemeSeeds, RunScheme},
        {"appdata", "a compressed application-data file (LCAppData::LoadMemCompress)", AppDataSeeds, RunAppData},
        {"settings", "Workstation.ini, the workstation's settings (LCWorkstationSettings::Parse)", SettingsSeeds,
         RunSettings},
        {"states", "a state list and its state files, the state names (LCPTPIPStates::Load)", StatesSeeds, RunStates},
        {"items", "DeviceItm.ini or Devices.ini, the device and type lists (LCPTPIPDevices::Load)", ItemsSeeds,
         RunItems},
        {"devicefile", "Device000.ini, a device file among the sample's (LCPTPIPDevices::LoadFromFiles)",
         DeviceFileSeeds, RunDeviceFile},
        {"ports", "PTPIP.ini or Port0001.ini, the port list and a port file (LCPTPIP::LoadPorts)", PortsSeeds,
         RunPorts},
    };
    return targets;
}
