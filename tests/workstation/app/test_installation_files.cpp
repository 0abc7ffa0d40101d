// The installation's files damaged one at a time (missing, empty, cut at half, random bytes): the
// workstation names each file it could not read once, in one warning and one archive entry each,
// with what it costs (the segments left without a channel, the ports left out), or refuses to start
// with a text naming the file; and no file of the operator's is lost or shortened by the run.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/WSAdjustDlgAdapter.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCFileCause.h"
#include "foundation/LCFileStr.h"
#include "platform/Cp1251.h"
#include "platform/PlatformFile.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/SCUncheckedDBT.h"
#include "workstation/WSMediaFiles.h"

using namespace apptest;

namespace {

using InstallationFilesTest = WorkstationTest;

enum class Damage { Missing, Empty, Half, Random, Flip, Nul, Folder, Loop, Doubled, LongName, Edit, Unreadable };

const char* DamageName(Damage d)
{
    switch (d) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::Half: return "cut at half";
    case Damage::Random: return "random bytes";
    case Damage::Flip: return "middle byte flipped";
    case Damage::Nul: return "NUL at the second line";
    case Damage::Folder: return "a folder";
    case Damage::Loop: return "a symlink loop";
    case Damage::Doubled: return "the middle line twice";
    case Damage::LongName: return "1 MiB in the middle line";
    case Damage::Edit: return "edited";
    case Damage::Unreadable: return "unreadable";
    }
    return "";
}

// Files whose every open fails with "access denied" (the tests run as root, which a mode of 000
// does not stop), while the object lives.
class UnreadableFiles {
public:
    UnreadableFiles() { PlatformSetOpenFaultHook(&Deny); }
    ~UnreadableFiles()
    {
        PlatformSetOpenFaultHook(nullptr);
        Clear();
    }
    static void Add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Paths().insert(fs::path(path).lexically_normal().string());
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Paths().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::set<std::string>& Paths()
    {
        static std::set<std::string> paths;
        return paths;
    }
    static int Deny(const char* path)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Paths().count(fs::path(path).lexically_normal().string()) ? EACCES : 0;
    }
};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text replaced in a file, each at its first place; an empty `from` stands for the whole file.
using Edits = std::vector<std::pair<std::string, std::string>>;

void Damaged(const std::string& path, Damage d, const Edits& edits = {})
{
    const std::string bytes = Bytes(path);
    switch (d) {
    case Damage::Edit: {
        std::string out = bytes;
        for (const auto& [from, to] : edits) {
            if (from.empty()) {
                out = to;
                continue;
            }
            const size_t at = out.find(from);
            if (at == std::string::npos)
                std::abort();  // the sample no longer holds what the case edits
            out.replace(at, from.size(), to);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
        return;
    }
    case Damage::Missing: fs::remove(path); return;
    case Damage::Unreadable: UnreadableFiles::Add(path); return;
    case Damage::Empty: std::ofstream(path, std::ios::binary | std::ios::trunc); return;
    case Damage::Half: std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2); return;
    case Damage::Random: {
        std::mt19937 gen(static_cast<unsigned>(bytes.size()) * 7919u + 17u);
        std::string noise(std::max<size_t>(bytes.size(), 256), '\0');
        for (char& c : noise)
            c = static_cast<char>(gen() & 0xFF);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << noise;
        return;
    }
    case Damage::Flip:
    case Damage::Nul: {
        // Every bit of the middle byte flipped; a NUL in place of the second line's first byte.
        std::string out = bytes;
        if (d == Damage::Flip)
            out[out.size() / 2] = static_cast<char>(~out[out.size() / 2]);
        else
            out[out.find('\n') + 1] = '\0';
        std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
        return;
    }
    case Damage::Folder:
        fs::remove(path);
        fs::create_directory(path);
        return;
    case Damage::Loop:
        fs::remove(path);
        fs::create_symlink(fs::path(path).filename(), path);
        return;
    case Damage::Doubled:
    case Damage::LongName: {
        // The line that holds the middle byte: written twice, or 1 MiB of letters after its first byte.
        const size_t begin = bytes.rfind('\n', bytes.size() / 2) + 1;
        const size_t end = bytes.find('\n', bytes.size() / 2) + 1;
        std::string out = bytes;
        if (d == Damage::Doubled)
            out.insert(end, bytes.substr(begin, end - begin));
        else
            out.insert(begin + 1, std::string(1 << 20, '\xDF'));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
        return;
    }
    }
}

std::string Repeated(const std::string& piece, size_t times)
{
    std::string out;
    while (times-- > 0)
        out += piece;
    return out;
}

// Every file under Object/ and Data/ by its path relative to the root (the archive aside: it is
// the workstation's to write).
std::map<std::string, std::string> OperatorFiles(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const char* top : {"Object", "Data"})
        for (const auto& e : fs::recursive_directory_iterator(root + "/" + top))
            if (!e.is_symlink() && e.is_regular_file()) {
                const std::string rel = fs::relative(e.path(), root).string();
                if (rel.rfind("Object/Data/Arch/", 0) != 0)
                    files[rel] = Bytes(e.path().string());
            }
    return files;
}

const std::vector<std::string> kNorth = {"Север: устройство", "Север: зона 1", "Север: зона 2"};
const std::vector<std::string> kQX21 = {"Север: устройство", "Север: зона 1", "Север: зона 2", "Восток: зона 1"};
const std::vector<std::string> kGates = {"Ворота: калитка", "Ворота: сирена"};
const std::vector<std::string> kLocal = {"Север: устройство", "Север: зона 1",   "Север: зона 2",
                                         "Ворота: калитка",   "Ворота: сирена",  "Прожектор",
                                         "Юг: зона 1",        "Восток: зона 1",  "Склад: периметр",
                                         "Котельная: зона 1"};
const std::vector<std::string> kAll = {"Север: устройство", "Север: зона 1",   "Север: зона 2",   "Ворота: калитка",
                                       "Ворота: сирена",    "Прожектор",       "Юг: зона 1",      "Восток: зона 1",
                                       "Пост 2: зона 1",    "Склад: периметр", "Котельная: зона 1"};

constexpr const char* kWarningHead = "Не все файлы конфигурации системы прочитаны:";

}  // namespace

TEST_F(InstallationFilesTest, EveryDamagedFileIsNamedOnceWithItsCostAndNoOperatorFileIsLost)
{
    struct Case {
        const char* rel;
        Damage damage;
        const char* named;  // the path the warning names (relative); null: no file is named
        std::vector<std::string> unwatched = {};  // segments without a channel
        const char* leftOut = nullptr;  // port left out, or null
        Edits edits = {};     // of Damage::Edit
        const char* cause = nullptr;  // part of the file's cause, or null
        const char* notNamed = nullptr;  // a file the warning must not name (relative), or null
        const char* asked = nullptr;     // part of the missing-device question, or null: none asked
        Edits written = {};              // other files (relative) and their bytes, written before the start
        Edits rewritten = {};            // files (relative) the start writes again, and their bytes after
    };
    const std::string types = "Data/Devices/";
    const UnreadableFiles unreadable;
    const Case cases[] = {
        // Device types: their devices get no channel, their segments are named.
        {"Data/Devices/QX21.ini", Damage::Missing, "Data/Devices/QX21.ini", kQX21, nullptr},
        {"Data/Devices/QX21.ini", Damage::Empty, "Data/Devices/QX21.ini", kQX21, nullptr},
        {"Data/Devices/QX21.ini", Damage::Half, "Data/Devices/QX21.ini", kQX21, nullptr},
        {"Data/Devices/QX42.ini", Damage::Random, "Data/Devices/QX42.ini", kGates, nullptr},
        {"Data/Devices/QX72.ini", Damage::Missing, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {},
         "устройства типа \"Тесморин-М QX72\" без каналов: Device002.ini", "Object/Data/Devices/Device002.ini"},
        // The list gives QX72.ini for the QX72 device: a type file that does not read, or holds another
        // name, is the damaged one, named alone with the devices it costs.
        {"Data/Devices/QX72.ini", Damage::Empty, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {},
         "устройства типа \"Тесморин-М QX72\" без каналов: Device002.ini", "Object/Data/Devices/Device002.ini"},
        {"Data/Devices/QX72.ini", Damage::Folder, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {},
         "это папка, а не файл: устройства этого типа без каналов; устройства типа \"Тесморин-М QX72\" без каналов: "
         "Device002.ini",
         "Object/Data/Devices/Device002.ini"},
        {"Data/Devices/QX72.ini", Damage::Unreadable, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {},
         "Отказано в доступе", "Object/Data/Devices/Device002.ini"},
        {"Data/Devices/QX72.ini", Damage::Edit, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr,
         {{"Тесморин-М QX72", "Тесморин-М QX\x98" "2"}}, "устройства типа \"Тесморин-М QX72\" без каналов: Device002.ini",
         "Object/Data/Devices/Device002.ini"},
        {"Data/Devices/QX72.ini", Damage::Edit, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {{"QX72", "QX73"}},
         "файл повреждён: название типа \"Тесморин-М QX73\" не соответствует строке 4 \"QX72.ini\" списка типов, "
         "устройства типа \"Тесморин-М QX72\" без каналов: Device002.ini",
         "Object/Data/Devices/Device002.ini"},
        // A type name other devices use is never offered as the fix of a device file.
        {"Data/Devices/QX72.ini", Damage::Edit, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr, {{"QX72", "QX42"}},
         "название типа \"Тесморин-М QX42\" не соответствует строке 4", "Object/Data/Devices/Device002.ini"},
        // A slip in a device file, where the type file's line agrees with its name, is the device file's.
        {"Object/Data/Devices/Device002.ini", Damage::Edit, "Object/Data/Devices/Device002.ini", {"Прожектор"}, nullptr,
         {{"QX72", "QX7\xCE"}}, "тип \"Тесморин-М QX7\xCE\" отличается одним знаком от типа \"Тесморин-М QX72\"",
         "Data/Devices/QX72.ini"},
        {"Data/Devices/Sirvel200.ini", Damage::Random, "Data/Devices/Sirvel200.ini", {"Юг: зона 1"}, nullptr},
        {"Data/Devices/QX21NET.ini", Damage::Empty, "Data/Devices/QX21NET.ini", {"Пост 2: зона 1"}, nullptr},
        {"Data/Devices/Devices.ini", Damage::Missing, "Data/Devices/Devices.ini", kAll, nullptr},
        {"Data/Devices/Devices.ini", Damage::Random, "Data/Devices/Devices.ini", kAll, nullptr},
        // The sample's list cut at half ends in a bare carriage return: no file name, the list is refused.
        {"Data/Devices/Devices.ini", Damage::Half, "Data/Devices/Devices.ini", kAll, nullptr},
        {"Data/Devices/Devices.ini", Damage::Empty, "Data/Devices/Devices.ini", kAll, nullptr},
        // The index of the devices: without it no device is loaded.
        {"Object/Data/Devices/DeviceItm.ini", Damage::Missing, "Object/Data/Devices/DeviceItm.ini", kLocal, nullptr},
        {"Object/Data/Devices/DeviceItm.ini", Damage::Empty, "Object/Data/Devices/DeviceItm.ini", kLocal, nullptr},
        {"Object/Data/Devices/DeviceItm.ini", Damage::Random, "Object/Data/Devices/DeviceItm.ini", kLocal, nullptr},
        // Cut at half: the devices before the cut name are loaded.
        {"Object/Data/Devices/DeviceItm.ini", Damage::Half, "Object/Data/Devices/DeviceItm.ini",
         {"Юг: зона 1", "Восток: зона 1", "Склад: периметр", "Котельная: зона 1"}, nullptr},
        // A channel file: every type's first input is gone.
        {"Data/Devices/In1.ini", Damage::Missing, "Data/Devices/In1.ini",
         {"Север: зона 1", "Ворота: калитка", "Юг: зона 1", "Восток: зона 1", "Пост 2: зона 1", "Склад: периметр",
          "Котельная: зона 1"},
         nullptr},
        // State names: the zones stay watched, the names are placeholders.
        {"Data/Devices/States/InStates.ini", Damage::Missing, "Data/Devices/States/InStates.ini", {}, nullptr},
        {"Data/Devices/States/InStates.ini", Damage::Empty, "Data/Devices/States/InStates.ini", {}, nullptr},
        {"Data/Devices/States/InStates.ini", Damage::Random, "Data/Devices/States/InStates.ini", {}, nullptr},
        {"Data/Devices/States/In3.ini", Damage::Random, "Data/Devices/States/In3.ini", {}, nullptr},
        {"Data/Devices/States/In3.ini", Damage::Empty, "Data/Devices/States/In3.ini", {}, nullptr},
        {"Data/Devices/States/InStates.ini", Damage::Half, "Data/Devices/States/InStates.ini", {}, nullptr},
        {"Data/Devices/States/Dev0.ini", Damage::Half, "Data/Devices/States/Dev0.ini", {}, nullptr},
        {"Data/Devices/States/In4.ini", Damage::Random, "Data/Devices/States/In4.ini", {}, nullptr},
        {"Data/Devices/States/Out1.ini", Damage::Half, "Data/Devices/States/Out1.ini", {}, nullptr},
        // The workstation's own settings: the defaults stand in for what does not read.
        {"Object/Data/Settings/Workstation.ini", Damage::Half, "Object/Data/Settings/Workstation.ini", {}, nullptr},
        {"Object/Data/Settings/Workstation.ini", Damage::Random, "Object/Data/Settings/Workstation.ini", {}, nullptr},
        // The devices of the installation: a damaged device file costs its own device only.
        {"Object/Data/Devices/Device000.ini", Damage::Random, "Object/Data/Devices/Device000.ini", kNorth, nullptr},
        {"Object/Data/Devices/Device000.ini", Damage::Missing, "Object/Data/Devices/Device000.ini", kNorth, nullptr},
        // Ports: a damaged file keeps its line and its bytes; only a missing one loses its line.
        {"Object/Data/PTPIP/Port0002.ini", Damage::Missing, "Object/Data/PTPIP/Port0002.ini", {}, "Port0002.ini"},
        {"Object/Data/PTPIP/Port0002.ini", Damage::Empty, "Object/Data/PTPIP/Port0002.ini", {}, "Port0002.ini"},
        {"Object/Data/PTPIP/Port0002.ini", Damage::Half, "Object/Data/PTPIP/Port0002.ini", {}, nullptr},
        {"Object/Data/PTPIP/Port0002.ini", Damage::Random, "Object/Data/PTPIP/Port0002.ini", {}, "Port0002.ini"},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Random, "Object/Data/PTPIP/PTPIP.ini", {}, nullptr},
        {"Object/Data/Settings/OutChannels.tbl", Damage::Random, "Object/Data/Settings/OutChannels.tbl", {}, nullptr},
        {"Object/Data/Settings/OutChannels.tbl", Damage::Half, "Object/Data/Settings/OutChannels.tbl", {}, nullptr},
        // One damaged byte: the device is left out and named, nothing is renumbered or saved.
        {"Object/Data/Devices/Device003.ini", Damage::Flip, "Object/Data/Devices/Device003.ini", {"Юг: зона 1"}, nullptr},
        {"Object/Data/Devices/Device005.ini", Damage::Flip, "Object/Data/Devices/Device005.ini", {"Склад: периметр"}, nullptr},
        // The port list: a line that is no text leaves the list unused; a name the system could not
        // have written keeps its line.
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Nul, "Object/Data/PTPIP/PTPIP.ini", {}, nullptr},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Flip, "Object/Data/PTPIP/PTPIP.ini", {}, "\xAFort0002.ini"},
        // A type file with one damaged byte is named itself, not only the name it garbles.
        {"Data/Devices/QX21.ini", Damage::Flip, "Data/Devices/QX21.ini", {"Север: устройство"}, nullptr},
        // The CR of the outputs' count line flipped: the line still ends at its LF, the count reads
        // in part (the file is named) and the channels load as the counts read.
        {"Data/Devices/QX21NET.ini", Damage::Flip, "Data/Devices/QX21NET.ini", {}, nullptr, {}, "число каналов не прочитано"},
        {"Data/Devices/Sirvel200.ini", Damage::Flip, "Data/Devices/Sirvel200.ini", {}, nullptr, {}, "число каналов не прочитано"},
        {"Data/Devices/QX72.ini", Damage::Flip, "Data/Devices/QX72.ini", {"Прожектор"}, nullptr},
        {"Data/Devices/QX72.ini", Damage::Nul, "Data/Devices/QX72.ini", {}, nullptr},
        {"Object/Data/Settings/Workstation.ini", Damage::Folder, "Object/Data/Settings/Workstation.ini", {}, nullptr},
        {"Object/Data/Settings/Workstation.ini", Damage::Loop, "Object/Data/Settings/Workstation.ini", {}, nullptr},
        // The segment table: a row written twice is loaded once and the last zone is still read; a
        // 1 MiB segment name is cut.
        {"Object/Data/Segments/Segments.table", Damage::Doubled, "Object/Data/Segments/Segments.table", {}, nullptr},
        {"Object/Data/Segments/Segments.table", Damage::LongName, "Object/Data/Segments/Segments.table", {}, nullptr},
        // Device files: one with fewer than six values, or a value that reads only in part, costs its
        // own device; a speed that reads nothing is 38400, named, and the device loads.
        {"Object/Data/Devices/Device000.ini", Damage::Half, "Object/Data/Devices/Device000.ini", kNorth, nullptr},
        {"Object/Data/Devices/Device005.ini", Damage::Edit, "Object/Data/Devices/Device005.ini", {},
         nullptr, {{"38400", "38400x"}}, "скорость \"38400x\" прочитана как 38400"},
        {"Object/Data/Devices/Device005.ini", Damage::Edit, "Object/Data/Devices/Device005.ini", {}, nullptr,
         {{"38400", "fast"}}, "скорость \"fast\" не прочитана, принята скорость 38400"},
        // A doubled line of the device index loads its device once.
        {"Object/Data/Devices/DeviceItm.ini", Damage::Edit, "Object/Data/Devices/DeviceItm.ini", {}, nullptr,
         {{"Device001.ini\r\n", "Device001.ini\r\nDevice001.ini\r\n"}}, "строка 3 повторяет имя \"Device001.ini\""},
        // A name listed twice in the port list or the type list is named as in the device index, and
        // the list is kept as it is.
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Edit, "Object/Data/PTPIP/PTPIP.ini", {}, nullptr,
         {{"Port0002.ini\r\n", "Port0002.ini\r\nPort0002.ini\r\n"}},
         "строка 3 повторяет имя \"Port0002.ini\", порт загружен один раз"},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Edit, "Object/Data/PTPIP/PTPIP.ini", {}, "Port0009.ini",
         {{"Port0002.ini\r\n", "Port0002.ini\r\nPort0002.ini\r\nPort0009.ini\r\n"}},
         "строка 3 повторяет имя \"Port0002.ini\", порт загружен один раз; строка 4: файл порта \"Port0009.ini\" не "
         "прочитан"},
        {"Data/Devices/Devices.ini", Damage::Edit, "Data/Devices/Devices.ini", {}, nullptr,
         {{"QX42.ini\r\n", "QX42.ini\r\nQX42.ini\r\n"}},
         "строка 4 повторяет имя \"QX42.ini\", тип устройства загружен один раз"},
        // A port file that lost its "false" line: the time-out is taken from line 4, where it moved.
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"false\r\n100\r\n", "250\r\n"}},
         "в строке 4 число вместо \"false\"; время ожидания ответа 250 мс из строки 4, файл не изменён"},
        // A state list cut at half: each of its causes once.
        {"Data/Devices/States/DevStates.ini", Damage::Half, "Data/Devices/States/DevStates.ini", {}, nullptr, {},
         "\": файл прочитан не полностью, состояния с номера 3 могут быть без названий; файл повреждён: в списке 4 "
         "состояний, а у канала устройства их 7"},
        // Bytes that are no text in a state-list path: every entry shows them as <NNh>.
        {"Data/Devices/In1.ini", Damage::Edit, "Data/Devices/Stat<98h><01h>s/InStates.ini", {}, nullptr,
         {{"States", "Stat\x98\x01s"}}, "Data/Devices/Stat<98h><01h>s/InStates.ini\" не прочитан"},
        // Devices on a port the list lacks are named with it.
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Edit, "Object/Data/Devices/Device003.ini", {}, nullptr,
         {{"Port0002.ini\r\n", ""}}, "порт 0002 не загружен, устройство не опрашивается"},
        // A port file without its line byte line: its lines are shifted, named, the default taken, the file kept.
        {"Object/Data/PTPIP/Port0002.ini", Damage::Edit, "Object/Data/PTPIP/Port0002.ini", {}, nullptr,
         {{"FFh\r\n", ""}}, "\"false\" в строке 3, а не в строке 4; байт линии не найден, принят FFh"},
        // A doubled name line of a type file.
        {"Data/Devices/QX21.ini", Damage::Edit, "Data/Devices/QX21.ini", {}, nullptr,
         {{"In1.ini\r\n", "In1.ini\r\nIn1.ini\r\n"}}, "строк с именами файлов каналов 5 при числе каналов 4"},
        {"Data/Devices/QX31.ini", Damage::Edit, "Data/Devices/QX31.ini", {}, nullptr,
         {{"In2.ini\r\n", "In2.ini\r\nIn2.ini\r\n"}}, "строк с именами файлов каналов"},
        {"Data/Devices/QX42.ini", Damage::Edit, "Data/Devices/QX42.ini", {}, nullptr,
         {{"Out1.ini\r\n", "Out1.ini\r\nOut1.ini\r\n"}}, "строк с именами файлов каналов"},
        {"Data/Devices/QX72.ini", Damage::Edit, "Data/Devices/QX72.ini", {}, nullptr,
         {{"Dev.ini\r\n", "Dev.ini\r\nDev.ini\r\n"}}, "строк с именами файлов каналов"},
        // A garbled path inside a channel, type or state-list file: the file that holds it, with its line.
        {"Data/Devices/In1.ini", Damage::Edit, "Data/Devices/In1.ini", {}, nullptr, {{"States", "Stat\xC5s"}},
         "строка 2: файл списка состояний"},
        {"Data/Devices/QX21.ini", Damage::Edit, "Data/Devices/QX21.ini", {"Север: зона 2"}, nullptr,
         {{"In2.ini", "In\xD2.ini"}}, "строка 7: файл канала \"In\xD2.ini\" не прочитан"},
        {"Data/Devices/States/InStates.ini", Damage::Edit, "Data/Devices/States/InStates.ini", {}, nullptr,
         {{"In3.ini", "In\xD3.ini"}}, "строка 4: файл состояния \"In\xD3.ini\" не прочитан"},
        // A folder is told as a folder.
        {"Data/Devices/In1.ini", Damage::Folder, "Data/Devices/In1.ini",
         {"Север: зона 1", "Ворота: калитка", "Юг: зона 1", "Восток: зона 1", "Пост 2: зона 1", "Склад: периметр",
          "Котельная: зона 1"},
         nullptr, {}, "это папка, а не файл"},
        {"Object/Data/PTPIP/Port0002.ini", Damage::Folder, "Object/Data/PTPIP/Port0002.ini", {}, "Port0002.ini", {},
         "это папка, а не файл"},
        // A path of 100 KiB inside a channel file: the box shows it cut.
        {"Data/Devices/In1.ini", Damage::Edit, "Data/Devices/In1.ini", {}, nullptr,
         {{"States\\InStates.ini", std::string(100 << 10, 'p')}}, "строка 2: файл списка состояний"},
        // Names longer than 255 bytes are cut and named.
        {"Data/Devices/States/In1.ini", Damage::Edit, "Data/Devices/States/In1.ini", {}, nullptr,
         {{"", std::string(1 << 20, 'N') + "\r\n"}}, "название состояния длиной 1048576 байт сокращено до 255"},
        {"Data/Devices/In2.ini", Damage::Edit, "Data/Devices/In2.ini", {"Север: зона 2"}, nullptr,
         {{"", std::string(300, 'C') + "\r\nStates\\InStates.ini\r\n"}}, "название канала длиной 300 байт"},
        // Told where it lies: a state list short of its kind's numbers or naming a file twice, a name
        // that is no text, a scheme record of no segment, the list that holds a name reading no file,
        // the type list lacking a type, a port file of another number than its name.
        {"Data/Devices/States/DevStates.ini", Damage::Edit, "Data/Devices/States/DevStates.ini", {}, nullptr,
         {{"Dev1.ini\r\n", ""}}, "в списке 6 состояний, а у канала устройства их 7"},
        {"Data/Devices/States/DevStates.ini", Damage::Edit, "Data/Devices/States/DevStates.ini", {}, nullptr,
         {{"Dev0.ini\r\n", "Dev0.ini\r\nDev0.ini\r\n"}}, "строка 2 повторяет файл \"Dev0.ini\" строки 1"},
        {"Data/Devices/States/OutStates.ini", Damage::Edit, "Data/Devices/States/OutStates.ini", {}, nullptr,
         {{"", "Out0.ini\r\nOut2.ini\r\n"}}, "в списке 2 состояний, а у выхода их 3"},
        {"Data/Devices/States/InStates.ini", Damage::Edit, "Data/Devices/States/InStates.ini", {}, nullptr,
         {{"In8.ini\r\n", ""}}, "в списке 8 состояний, а у входа их 9"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", {}, nullptr,
         {{"Север: зона 1", "Север: з\x98она 1"}}, "название участка \"Север: з<98h>она 1\" не является текстом"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Schemes/Scheme.table", {}, nullptr,
         {{"Север: зона 1", "Север: зона 9"}}, "участка \"Север: зона 1\" нет в таблице участков"},
        {"Data/Devices/In1.ini", Damage::Edit, "Data/Devices/In1.ini",
         {"Север: зона 1", "Ворота: калитка", "Юг: зона 1", "Восток: зона 1", "Пост 2: зона 1", "Склад: периметр",
          "Котельная: зона 1"},
         nullptr, {{"Вход 1", "Вх\x98од 1"}}, "строка 1: название канала \"Вх<98h>од 1\" не является текстом"},
        {"Data/Devices/In2.ini", Damage::Edit, "Data/Devices/In2.ini", {"Север: зона 2"}, nullptr,
         {{"Вход 2", "Вх\x01од 2"}}, "строка 1: название канала \"Вх<01h>од 2\""},
        {"Data/Devices/Dev.ini", Damage::Edit, "Data/Devices/Dev.ini", {"Север: устройство"}, nullptr,
         {{"Устройство", "Устр\x98ойство"}}, "строка 1: название канала"},
        {"Data/Devices/Out1.ini", Damage::Edit, "Data/Devices/Out1.ini", {"Ворота: сирена", "Прожектор"}, nullptr,
         {{"Выход 1", "Вы\x98ход 1"}}, "строка 1: название канала"},
        {"Data/Devices/Devices.ini", Damage::Edit, "Data/Devices/Devices.ini", {"Прожектор"}, nullptr,
         {{"QX72.ini\r\n", ""}}, "файл \"QX72.ini\" типа устройства \"Тесморин-М QX72\" не указан в списке",
         "Object/Data/Devices/Device002.ini"},
        {"Object/Data/Devices/DeviceItm.ini", Damage::Edit, "Object/Data/Devices/DeviceItm.ini", {"Юг: зона 1"}, nullptr,
         {{"Device003.ini", "Devi\x8C" "e003.ini"}}, "строка 4: файл устройства \"Devi\x8C" "e003.ini\" не прочитан"},
        {"Data/Devices/Devices.ini", Damage::Edit, "Data/Devices/Devices.ini", kGates, nullptr,
         {{"QX42.ini", "QX\x8C" "2.ini"}}, "строка 3: файл типа устройства \"QX\x8C" "2.ini\" не прочитан"},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::LongName, "Object/Data/PTPIP/PTPIP.ini", {}, "P\xDF", {},
         "строка 2: файл порта \"P\xDF"},
        {"Object/Data/Devices/DeviceItm.ini", Damage::LongName, "Object/Data/Devices/DeviceItm.ini", {"Юг: зона 1"},
         nullptr, {}, "строка 4: файл устройства \"D\xDF"},
        {"Data/Devices/Devices.ini", Damage::LongName, "Data/Devices/Devices.ini", {"Юг: зона 1"}, nullptr, {},
         "строка 5: файл типа устройства \"S\xDF"},
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"1\r\n38400", "99999\r\n38400"}}, "номер порта 99999, а имя файла указывает порт 1"},
        // A segment's device number read as its table reads it ("%lx", the digits kept modulo 2^32):
        // one that does not read as written is named with its line and what was taken.
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", {}, nullptr,
         {{"0001A001\r\n", "10001A001\r\n"}}, "строка 12: серийный номер \"10001A001\" больше 32 бит, принят 0001A001;"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", {}, nullptr,
         {{"0001A001\r\n", "0001A001x\r\n"}}, "строка 12: серийный номер \"0001A001x\" прочитан как 0001A001;"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table",
         {"Север: устройство"}, nullptr, {{"0001A001\r\n", "0001A001" + Repeated("0123456789", 10) + "\r\n"}},
         "больше 32 бит, принят 23456789, участок \"Север: устройство\" не контролируется"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table",
         {"Север: устройство"}, nullptr, {{"0001A001\r\n", "0001A001" + std::string(1 << 20, '0') + "\r\n"}},
         "больше 32 бит, принят 00000000, участок \"Север: устройство\" не контролируется"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table",
         {"Север: устройство"}, nullptr, {{"0001A001\r\n", "N001A001\r\n"}},
         "строка 12: серийный номер \"N001A001\" не является шестнадцатеричным числом, участок"},
        // Read as the loaders' conversions read them, shifted port lines, the pictures and the sounds.
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"FFh\r\n", "FFh\r\nFFh\r\n"}, {"100\r\n", "250\r\n"}}, "время ожидания ответа 250 мс из строки 6, файл не изменён"},
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"100\r\n", "20ms\r\n"}}, "\"20ms\" прочитано как 20 мс"},
        {"Object/Data/Devices/Device003.ini", Damage::Edit, "Object/Data/Devices/Device003.ini", {}, nullptr,
         {{std::string("\0" "2\0", 3), std::string("\0" "2x\0", 4)}}, "номер порта \"2x\" прочитан как 2"},
        {"Object/Data/Devices/Device001.ini", Damage::Edit, "Object/Data/Devices/Device001.ini", {}, nullptr,
         {{"02h", "102h"}}, "адрес \"102h\" больше FFh, принят 02h"},
        {"Object/Schemes/Scheme1.bmp", Damage::Half, "Object/Schemes/Scheme1.bmp", {}, nullptr, {}, "файл обрезан"},
        {"Object/Schemes/Scheme1.bmp", Damage::Empty, "Object/Schemes/Scheme1.bmp", {}, nullptr, {}, "файл пуст"},
        {"Object/Schemes/Scheme1.bmp", Damage::Folder, "Object/Schemes/Scheme1.bmp", {}, nullptr, {}, "это папка"},
        {"Object/Schemes/Scheme1.bmp", Damage::Unreadable, "Object/Schemes/Scheme1.bmp", {}, nullptr, {},
         "Отказано в доступе"},
        {"Object/Data/Settings/ActionBarImage.bmp", Damage::Half, "Object/Data/Settings/ActionBarImage.bmp", {}, nullptr,
         {}, "логотип показан не полностью"},
        {"Object/Data/Settings/ActionBarImage.bmp", Damage::Empty, "Object/Data/Settings/ActionBarImage.bmp", {},
         nullptr, {}, "файл пуст: логотип не показан"},
        {"Object/Data/Settings/ActionBarImage.bmp", Damage::Folder, "Object/Data/Settings/ActionBarImage.bmp", {},
         nullptr},
        {"Object/Data/Settings/ActionBarImage.bmp", Damage::Unreadable, "Object/Data/Settings/ActionBarImage.bmp", {},
         nullptr},
        {"Object/Sounds/Alarm.wav", Damage::Missing, "Object/Sounds/Alarm.wav", {}, nullptr, {},
         "файл не найден: тревоги без звукового сигнала"},
        {"Object/Sounds/Alarm.wav", Damage::Unreadable, "Object/Sounds/Alarm.wav", {}, nullptr, {}, "Отказано в доступе"},
        {"Object/Sounds/Alarm.wav", Damage::Half, "Object/Sounds/Alarm.wav", {}, nullptr, {}, "файл обрезан"},
        {"Object/Sounds/AlarmListNotEmpty.wav", Damage::Missing, "Object/Sounds/AlarmListNotEmpty.wav", {}, nullptr, {},
         "напоминание о непринятых сообщениях без звука"},
        {"Object/Sounds/AlarmListNotEmpty.wav", Damage::Unreadable, "Object/Sounds/AlarmListNotEmpty.wav", {}, nullptr},
        {"Object/Sounds/AlarmListNotEmpty.wav", Damage::Random, "Object/Sounds/AlarmListNotEmpty.wav", {}, nullptr, {},
         "не является звуком WAV"},
        // Segments, the device list and type files: damage that leaves segments unwatched names its
        // file, with its line; an intact type file is never blamed.
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", kLocal, nullptr,
         {{"|0|0|0|0|A01|0\r\n", ""}}, "поле 5 (номер устройства) не числовое, номера устройств не прочитаны"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", kLocal, nullptr,
         {{"|0|0|0|0|A01|0\r\n", std::string(1 << 20, '|') + "\r\n"}}, "строка 2: поле 5 (номер устройства) не числовое"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table",
         {"Север: устройство"}, nullptr, {{"|0001A001\r\n", "|\r\n"}},
         "строка 12: номер устройства не указан, участок \"Север: устройство\" не контролируется"},
        {"Object/Data/Segments/Segments.table", Damage::Edit, "Object/Data/Segments/Segments.table", {}, nullptr,
         {{"0001A001\r\n", "0001A001 x\r\n"}}, "строка 12: серийный номер \"0001A001 x\" прочитан как 0001A001;"},
        {"Object/Data/Devices/Device001.ini", Damage::Edit, "Object/Data/Devices/Device001.ini", kGates, nullptr,
         {{"00004201", "00004211"}},
         "серийный номер 00004211 отличается одним знаком от номера 00004201 в таблице участков"},
        {"Object/Data/Devices/Device003.ini", Damage::Edit, "Object/Data/Devices/Device003.ini", {"Юг: зона 1"}, nullptr,
         {{"Сирвел-200", "Толвек-40"}}, "тип устройства \"Толвек-40\" не найден в файлах типов",
         "Data/Devices/Ombrex2440.ini"},
        {"Object/Data/Devices/Device004.ini", Damage::Edit, "Object/Data/Devices/Device004.ini", {"Восток: зона 1"},
         nullptr, {{"QX21", "X21"}}, "тип устройства \"Тесморин-М X21\" не найден в файлах типов",
         "Data/Devices/QX21.ini"},
        {"Object/Data/Devices/Device001.ini", Damage::Edit, "Object/Data/Devices/Device001.ini", {}, nullptr,
         {{"02h", "FFFFFFFF"}}, "адрес \"FFFFFFFF\" больше FFh, принят FFh"},
        {"Data/Devices/QX21.ini", Damage::Edit, "Data/Devices/QX21.ini", {"Север: зона 2"}, nullptr,
         {{"In2.ini", "In1.ini"}}, "строка 7 повторяет файл канала \"In1.ini\" строки 6"},
        // Ports and settings: a port list that names no port file is named itself, not the devices
        // alone; a time-out moved to line 4 keeps its value; a port number two files hold, a speed
        // the converter has no code for, an address beyond IPv4, each named where it lies.
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Empty, "Object/Data/PTPIP/PTPIP.ini", {}, nullptr, {},
         "\": список портов пуст, ни один порт не загружен", "Object/Data/Devices/Device000.ini"},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Missing, "Object/Data/PTPIP/PTPIP.ini", {}, nullptr, {},
         "\": файл не найден и создан пустым, ни один порт не загружен", "Object/Data/Devices/Device000.ini"},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Edit, "Object/Data/PTPIP/PTPIP.ini", {}, "Port00", {{"", "Port00"}},
         "файл обрезан: строка 1 \"Port00\" без конца строки не называет файла порта, порт не загружен",
         "Object/Data/PTPIP/Port00\""},
        {"Object/Data/PTPIP/PTPIP.ini", Damage::Edit, "Object/Data/PTPIP/PTPIP.ini", {}, "Port00",
         {{"Port0002.ini\r\n", "Port00"}},
         "файл обрезан: строка 2 \"Port00\" без конца строки не называет файла порта, порт не загружен",
         "Object/Data/PTPIP/Port00\""},
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"false\r\n100\r\n", "250ms\r\n"}},
         "строка 4: время ожидания ответа \"250ms\" прочитано как 250 мс, файл не изменён"},
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"false\r\n100\r\n", "250\r\n\r\n"}}, "время ожидания ответа 250 мс из строки 4, файл не изменён"},
        {"Object/Data/PTPIP/Port0002.ini", Damage::Edit, "Object/Data/PTPIP/Port0002.ini", {}, nullptr, {{"2\r\n", "1\r\n"}},
         "номер порта 1 уже открыт по строке 1 списка портов (\"Port0001.ini\"), порт открыт один раз, файл не изменён"},
        {"Object/Data/PTPIP/Port0001.ini", Damage::Edit, "Object/Data/PTPIP/Port0001.ini", {}, nullptr,
         {{"38400", "99999999"}}, "строка 2: скорость 99999999 не поддерживается преобразователем, сохранена как есть"},
        {"Object/Data/Settings/Workstation.ini", Damage::Edit, "Object/Data/Settings/Workstation.ini", {}, nullptr,
         {{"127.0.0.2", "999.1.1.1"}},
         "строка 3: станция \"999.1.1.1\" в AllowedStations не является адресом (число \"999\" адреса IPv4 не от 0 до "
         "255), пропущена"},
        // Two files of one port number: the second, said unchanged, keeps its bytes while the rewrite
        // of a third file (no time-out) writes that file alone; the list stays as it was.
        {.rel = "Object/Data/PTPIP/PTPIP.ini", .damage = Damage::Edit, .named = "Object/Data/PTPIP/Port0001.ini",
         .edits = {{"", "Line.ini\r\nPort0001.ini\r\nPort0003.ini\r\n"}},
         .cause = "номер порта 1 уже открыт по строке 1 списка портов (\"Line.ini\"), порт открыт один раз, файл не изменён",
         .notNamed = "Object/Data/PTPIP/PTPIP.ini",
         .written = {{"Object/Data/PTPIP/Line.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
                     {"Object/Data/PTPIP/Port0001.ini", "1\r\n19200\r\n05h\r\nfalse\r\n777\r\n"},
                     {"Object/Data/PTPIP/Port0003.ini", "3\r\n38400\r\nFFh\r\nfalse\r\n"}},
         .rewritten = {{"Object/Data/PTPIP/Port0003.ini", "3\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"}}},
        // The segments and a device file disagree on a type: the side whose type no type file holds is
        // named with its line (a blank that ends the type told), and both where both types are known.
        {.rel = "Object/Data/Segments/Segments.table", .damage = Damage::Edit, .named = "Object/Data/Segments/Segments.table",
         .unwatched = {"Восток: зона 1"}, .edits = {{"|Тесморин-М QX21|Вход|Вход 1|0001A002", "|Тесморин-М QX21 |Вход|Вход 1|0001A002"}},
         .cause = "строка 19: тип устройства \"Тесморин-М QX21 \" (с пробелом в конце) не найден в файлах типов, устройство "
                  "с номером 0001A002 в файле \"Device004.ini\" типа \"Тесморин-М QX21\", участок \"Восток: зона 1\" не "
                  "контролируется",
         .notNamed = "Object/Data/Devices/Device004.ini",
         .asked = "Устройство типа \"Тесморин-М QX21 \" с номером 0001A002 не найдено в списке оборудования.\n\nТаблица "
                  "участков \""},
        {.rel = "Object/Data/Segments/Segments.table", .damage = Damage::Edit, .named = "Object/Data/Devices/Device004.ini",
         .unwatched = {"Восток: зона 1"}, .edits = {{"|Тесморин-М QX21|Вход|Вход 1|0001A002", "|Тесморин-М QX31|Вход|Вход 1|0001A002"}},
         .cause = "строка 19: тип \"Тесморин-М QX31\" вместо типа \"Тесморин-М QX21\" устройства с номером 0001A002 в файле "
                  "\"Device004.ini\"",
         .asked = "участок \"Восток: зона 1\" не контролируется.\n\nФайл устройства \""},
        // A device file the device list lacks: the list is named, with the file that holds the number.
        {.rel = "Object/Data/Devices/DeviceItm.ini", .damage = Damage::Edit, .named = "Object/Data/Devices/DeviceItm.ini",
         .unwatched = {"Юг: зона 1"}, .edits = {{"Device003.ini\r\n", ""}},
         .cause = "файл \"Device003.ini\" устройства типа \"Сирвел-200\" с номером 00020001 не указан в списке, устройство "
                  "не загружено",
         .asked = "/Object/Data/Devices/DeviceItm.ini\": файл \"Device003.ini\" устройства типа \"Сирвел-200\" с номером "
                  "00020001 не указан в списке"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rel) + " " + DamageName(c.damage));
        Installation fresh;
        const std::string root = fresh.Root();
        for (const auto& [rel, bytes] : c.written)
            fresh.Write(rel, bytes);
        Damaged(root + "/" + c.rel, c.damage, c.edits);
        const std::map<std::string, std::string> before = OperatorFiles(root);
        boxes.Clear();
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            CMainFrame* frame = app.Frame();

            // One warning that names the file in the system's own form, with the cost.
            std::vector<MessageBoxCall> warnings;
            for (const MessageBoxCall& call : boxes.Calls())
                if (call.text.find(kWarningHead) != std::string::npos ||
                    call.text.find("Участки без канала") != std::string::npos ||
                    call.text.find("Не опрашиваются порты") != std::string::npos)
                    warnings.push_back(call);
            ASSERT_EQ(warnings.size(), 1u);
            // No device is asked of by a number no file holds; the question tells what the case expects.
            size_t asked = 0;
            for (const MessageBoxCall& call : boxes.Calls()) {
                EXPECT_EQ(call.text.find("с номером FFFFFFFF"), std::string::npos) << Cp1251ToUtf8(call.text);
                if (c.asked && call.text.find("не найдено в списке оборудования") != std::string::npos) {
                    EXPECT_NE(call.text.find(c.asked), std::string::npos) << Cp1251ToUtf8(call.text);
                    ++asked;
                }
            }
            EXPECT_EQ(asked, c.asked ? 1u : 0u);
            const std::string& text = warnings[0].text;
            EXPECT_EQ(warnings[0].owner, frame->GetSafeHwnd());
            EXPECT_NE(text.find("\"" + root + "/" + c.named + "\""), std::string::npos) << Cp1251ToUtf8(text);
            EXPECT_EQ(text.find('\\'), std::string::npos) << Cp1251ToUtf8(text);
            if (c.cause) {
                EXPECT_NE(text.find(c.cause), std::string::npos) << Cp1251ToUtf8(text);
            }
            if (c.notNamed) {
                EXPECT_EQ(text.find(root + "/" + c.notNamed), std::string::npos) << Cp1251ToUtf8(text);
            }
            EXPECT_LT(text.size(), 16384u);
            // Each entry tells each of its causes once.
            for (size_t at = text.find("\n\""); at != std::string::npos; at = text.find("\n\"", at + 1)) {
                const size_t begin = text.find("\": ", at);
                std::string entry = text.substr(begin + 3, text.find('\n', at + 1) - begin - 3);
                if (!entry.empty() && entry.back() == ';')
                    entry.pop_back();
                std::set<std::string> parts;
                for (size_t from = 0, to; from <= entry.size(); from = to + 2) {
                    to = std::min(entry.find("; ", from), entry.size());
                    EXPECT_TRUE(parts.insert(entry.substr(from, to - from)).second) << Cp1251ToUtf8(entry);
                }
            }
            for (const std::string& seg : kAll) {
                const bool listed = text.find("\n" + seg) != std::string::npos;
                const bool expected = std::find(c.unwatched.begin(), c.unwatched.end(), seg) != c.unwatched.end();
                EXPECT_EQ(listed, expected) << seg << "\n" << Cp1251ToUtf8(text);
            }
            if (c.leftOut)
                EXPECT_NE(text.find(std::string("Не опрашиваются порты: ") + c.leftOut), std::string::npos)
                    << Cp1251ToUtf8(text);
            else
                EXPECT_EQ(text.find("Не опрашиваются порты"), std::string::npos) << Cp1251ToUtf8(text);

            // A state file that holds no text never names a state; no zone of the table is dropped.
            LCPTPIPSegments& segments = frame->GetBus().GetSegments();
            EXPECT_EQ(segments.GetCount(), kAll.size());
            for (DWORD i = 0; i < segments.GetCount(); ++i) {
                if (const LCPTPIPDeviceChanel* chanel = segments.GetSegment(i)->GetChanel()) {
                    for (DWORD s = 0; s < chanel->GetStates().GetCount(); ++s)
                        EXPECT_TRUE(LCFileStr::IsText(chanel->GetStates().GetName(s)));
                }
            }
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
        }

        // One archive entry for the file, one "неопределено" per segment without a channel.
        const std::vector<std::string> rows = ArchiveRecords(root);
        const std::string fileEntry = "Конфигурация системы|Файл \"" + root + "/" + c.named + "\"";
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(fileEntry, 0) == 0; }),
                  1);
        for (const std::string& seg : c.unwatched)
            EXPECT_EQ(std::count(rows.begin(), rows.end(), seg + "|неопределено"), 1) << seg;
        // A long name read from a file never reaches the archive whole.
        for (const std::string& r : rows)
            EXPECT_LT(r.size(), 4096u) << Cp1251ToUtf8(r.substr(0, 200));

        // Nothing of the operator's is lost or shortened; a missing port file only loses its line.
        const std::map<std::string, std::string> after = OperatorFiles(root);
        for (const auto& [rel, bytes] : before) {
            ASSERT_TRUE(after.count(rel)) << rel << " is gone";
            const auto again = std::find_if(c.rewritten.begin(), c.rewritten.end(), [&](const auto& r) { return r.first == rel; });
            if (rel == "Object/Data/PTPIP/PTPIP.ini" && c.damage == Damage::Missing && c.leftOut)
                EXPECT_EQ(after.at(rel), "Port0001.ini\r\n");
            else if (again != c.rewritten.end())
                EXPECT_EQ(after.at(rel), again->second) << rel;
            else
                EXPECT_EQ(after.at(rel), bytes) << rel << " changed";
        }
    }
}

// An archive cut shorter than a database header (one byte among them, which SQLite would take as
// an empty file) is kept aside byte for byte and named, and a new archive takes the events; an empty
// file is SQLite's own new database and is used as it is, unnamed.
TEST_F(InstallationFilesTest, AnArchiveCutShorterThanItsHeaderIsKeptAsideAndNamed)
{
    for (const size_t cut : {size_t(1), size_t(99), size_t(0)}) {
        SCOPED_TRACE(cut);
        Installation fresh;
        const std::string db = fresh.Root() + "/Object/Data/Arch/Arch.db";
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
        }
        const std::string whole = Bytes(db);
        ASSERT_GT(whole.size(), 100u);
        std::ofstream(db, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        boxes.Clear();
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            if (cut > 0) {
                ASSERT_TRUE(PumpUntil([&] {
                    const std::vector<MessageBoxCall> calls = boxes.Calls();
                    return std::any_of(calls.begin(), calls.end(), [](const MessageBoxCall& b) { return b.caption == "Архив событий"; });
                }));
            }
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
        }
        std::vector<MessageBoxCall> archive;
        for (const MessageBoxCall& call : boxes.Calls()) {
            if (call.caption == "Архив событий")
                archive.push_back(call);
            EXPECT_EQ(call.text.find(kWarningHead), std::string::npos) << Cp1251ToUtf8(call.text);
        }
        if (cut == 0) {
            EXPECT_TRUE(archive.empty());
            EXPECT_FALSE(fs::exists(db + ".bad"));
        } else {
            ASSERT_EQ(archive.size(), 1u);
            EXPECT_NE(archive[0].text.find("Архив событий повреждён"), std::string::npos) << Cp1251ToUtf8(archive[0].text);
            EXPECT_NE(archive[0].text.find("\"" + db + ".bad\""), std::string::npos) << Cp1251ToUtf8(archive[0].text);
            EXPECT_EQ(Bytes(db + ".bad"), whole.substr(0, cut));
        }
        // The events of the run are in the archive.
        EXPECT_FALSE(ArchiveRecords(fresh.Root()).empty());
    }
}

// The workstation's settings are read whole or their warnings are told with the other files: each
// line, and what was taken in its place.
TEST_F(InstallationFilesTest, TheSettingsWarningsNameTheFileTheLineAndWhatWasTaken)
{
    const std::string rel = "Object/Data/Settings/Workstation.ini";
    inst.Write(rel, "AllowedStatoins=127.0.0.2\r\nStationPort=79x9\r\nno sign\r\n");
    const std::string bytes = Bytes(inst.Root() + "/" + rel);
    boxes.Clear();
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.Frame()->GetSettings().m_nStationPort, 7998);
        const std::string entry = "\"" + inst.Root() + "/" + rel +
                                  "\": строка 1: неизвестный ключ \"AllowedStatoins\", строка пропущена; строка 2: "
                                  "значение StationPort \"79x9\" не распознано, принят порт 7998; строка 3: нет знака "
                                  "\"=\", строка пропущена;";
        const std::vector<MessageBoxCall> calls = boxes.Calls();
        ASSERT_EQ(std::count_if(calls.begin(), calls.end(),
                                [&](const MessageBoxCall& b) { return b.text.find(entry) != std::string::npos; }),
                  1)
            << (calls.empty() ? "" : Cp1251ToUtf8(calls.back().text));
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    const std::vector<std::string> rows = ArchiveRecords(inst.Root());
    const std::string row = "Конфигурация системы|Файл \"" + inst.Root() + "/" + rel + "\" прочитан не полностью: строка 1: ";
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(row, 0) == 0; }), 1);
    EXPECT_EQ(Bytes(inst.Root() + "/" + rel), bytes);
}

TEST_F(InstallationFilesTest, TheDisarmedListIsNeverRewrittenFromAPartialPicture)
{
    const std::string list = "Object/Data/Settings/Unchecked.tbl";
    auto names = [](const std::string& path) {
        std::vector<std::string> out;
        std::string error;
        DWORD code = 0;
        SCUncheckedDBT::Load(path, out, error, code);
        return out;
    };
    struct Case {
        const char* what;
        const char* damagedRel;  // removed before the start
        bool polls;              // the list is applied at the first poll
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        // No port: no poll ever, the list is never applied and stays as it is.
        {"no port", "Object/Data/PTPIP/PTPIP.ini", false, {"Север: зона 1", "Юг: зона 1"}},
        // The QX21 type is gone: its zone keeps its name, the Sirvel zone is saved from its state.
        {"no QX21 type", "Data/Devices/QX21.ini", true, {"Север: зона 1", "Юг: зона 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation fresh;
        const std::string path = fresh.Root() + "/" + list;
        SCUncheckedDBT::Save(path, {"Север: зона 1", "Юг: зона 1"});
        const std::string bytes = Bytes(path);
        fs::remove(fresh.Root() + "/" + c.damagedRel);
        if (!c.polls)
            fresh.Write(c.damagedRel, "");
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        if (c.polls) {
            ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        }
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
        EXPECT_EQ(names(path), c.saved);
        if (!c.polls) {
            EXPECT_EQ(Bytes(path), bytes);
        }
    }

    // A damaged list is put aside with its bytes and the operator is told where; an older damaged
    // copy stays as well.
    Installation fresh;
    const std::string path = fresh.Root() + "/" + list;
    fresh.Write(list + ".bad", "older");
    fresh.Write(list, "damaged");
    boxes.Clear();
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        ASSERT_TRUE(PumpUntil([&] { return boxes.Count() >= 1u && boxes.Last().caption == "Ошибка загрузки настроек"; }));
        EXPECT_NE(boxes.Last().text.find("\"" + path + ".bad2\""), std::string::npos) << Cp1251ToUtf8(boxes.Last().text);
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    EXPECT_EQ(Bytes(path + ".bad"), "older");
    EXPECT_EQ(Bytes(path + ".bad2"), "damaged");
}

TEST_F(InstallationFilesTest, TemporaryFilesOfAnInterruptedSaveGoAtTheNextStart)
{
    const std::string settings = inst.Root() + "/Object/Data/Settings/";
    inst.Write("Object/Data/Settings/Unchecked.tbl.~a1B2c3", "left by a kill");
    inst.Write("Object/Data/PTPIP/PTPIP.ini.~Zz09Qq", "left by a kill");
    inst.Write("Object/Data/Settings/Unchecked.tbl.backup", "the operator's");
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(fs::exists(settings + "Unchecked.tbl.~a1B2c3"));
    EXPECT_FALSE(fs::exists(inst.Root() + "/Object/Data/PTPIP/PTPIP.ini.~Zz09Qq"));
    EXPECT_EQ(Bytes(settings + "Unchecked.tbl.backup"), "the operator's");
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(InstallationFilesTest, DamagedFilesThatStopTheStartNameTheFileAndTheCause)
{
    struct Case {
        const char* rel;
        Damage damage;
        const char* cause;  // part of the text
    };
    const Case cases[] = {
        {"Object/Data/Segments/Segments.table", Damage::Half, "запись 3 (строка 14) неполна"},
        {"Object/Data/Segments/Segments.table", Damage::Random, "повреждён"},
        {"Object/Data/Segments/Segments.table", Damage::Empty, "повреждён"},
        {"Object/Data/Settings/Modem.tbl", Damage::Random, ""},
        {"Object/Data/Segments/Segments.table", Damage::Folder, "это папка, а не файл"},
        {"Object/Data/Segments/Segments.table", Damage::Loop, "ошибка"},
        {"Object/Data/Settings/RAS.dbc", Damage::Flip, "неправильный формат"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rel) + " " + DamageName(c.damage));
        Installation fresh;
        const std::string root = fresh.Root();
        if (!fs::exists(root + "/" + c.rel))
            fresh.Write(c.rel, "x");
        Damaged(root + "/" + c.rel, c.damage);
        const std::map<std::string, std::string> before = OperatorFiles(root);
        boxes.Clear();
        TestApp app;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_GE(boxes.Count(), 1u);
        const MessageBoxCall last = boxes.Last();
        EXPECT_EQ(last.caption, "Запуск системы невозможен");
        EXPECT_NE(last.text.find("\"" + root + "/" + c.rel + "\""), std::string::npos) << Cp1251ToUtf8(last.text);
        EXPECT_NE(last.text.find(c.cause), std::string::npos) << Cp1251ToUtf8(last.text);
        EXPECT_EQ(last.text.find('\\'), std::string::npos) << Cp1251ToUtf8(last.text);
        app.ExitInstance();
        const std::map<std::string, std::string> after = OperatorFiles(root);
        for (const auto& [rel, bytes] : before)
            EXPECT_TRUE(after.count(rel) && after.at(rel) == bytes) << rel << " changed";
    }
}

// A folder in place of a file the workstation reads whole is told as a folder, with its path, in the
// box that tells of that file; nothing in the folder is touched.
TEST_F(InstallationFilesTest, AFolderInPlaceOfAFileIsToldAsAFolder)
{
    struct Case {
        const char* rel;
        const char* caption;
        enum { Refused, Runs, Ends } start;  // Ends: the program ends after its box
    };
    const Case cases[] = {
        {"Object/Data/Segments/Segments.table", "Запуск системы невозможен", Case::Refused},
        {"Object/Data/Settings/RAS.dbc", "Запуск системы невозможен", Case::Refused},
        {"Object/Data/Settings/Modem.tbl", "Запуск системы невозможен", Case::Refused},
        {"Object/Data/Settings/OutChannels.tbl", "Предупреждение", Case::Runs},
        {"Object/Schemes/Scheme.table", "Схема не загружена", Case::Ends},
        {"Object/Data/Settings/Adjust.tbl", "Настройка управления чувствительностью", Case::Runs},
        {"Object/Data/Arch/Arch.db", "Архив событий", Case::Runs},
    };
    WSRegisterAdjustDlg();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        Installation fresh;
        const std::string path = fresh.Root() + "/" + c.rel;
        fs::create_directories(fs::path(path).parent_path());
        Damaged(path, Damage::Folder);
        fresh.Write(std::string(c.rel) + "/keep", "the operator's");
        boxes.Clear();
        auto told = [&] {
            for (const MessageBoxCall& b : boxes.Calls())
                if (b.caption == c.caption && b.text.find(path) != std::string::npos)
                    return b.text;
            return std::string();
        };
        {
            TestApp app;
            if (c.start == Case::Refused) {
                EXPECT_FALSE(app.InitInstance());
            } else {
                ASSERT_TRUE(app.InitInstance());
                CMainFrame* frame = app.Frame();
                frame->m_bAutoDelete = false;
                const HWND hwnd = frame->GetSafeHwnd();
                EXPECT_TRUE(PumpUntil([&] { return !told().empty(); }));
                if (c.start == Case::Runs) {
                    EXPECT_TRUE(CloseWorkstation(app));
                } else {
                    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd) && frame->GetBus().AllPortsIdle(); }));
                    delete frame;
                }
            }
            app.ExitInstance();
        }
        const std::string text = told();
        EXPECT_NE(text.find(LCFileCause::kFolder), std::string::npos) << Cp1251ToUtf8(text);
        EXPECT_EQ(text.find("Отказано в доступе"), std::string::npos) << Cp1251ToUtf8(text);
        EXPECT_EQ(text.find("unable to open"), std::string::npos) << Cp1251ToUtf8(text);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(Bytes(path + "/keep"), "the operator's");
    }
    WSSetAdjustDlgFactory(nullptr);
}

// A damaged port list is told at every start, not only at the first: nothing rewrites it.
TEST_F(InstallationFilesTest, TheDamagedPortListIsToldAgainAtTheNextStart)
{
    const std::string rel = "Object/Data/PTPIP/PTPIP.ini";
    for (const Damage d : {Damage::Flip, Damage::Nul}) {
        SCOPED_TRACE(DamageName(d));
        Installation fresh;
        const std::string path = fresh.Root() + "/" + rel;
        Damaged(path, d);
        const std::string bytes = Bytes(path);
        for (int start = 0; start < 2; ++start) {
            boxes.Clear();
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            const std::vector<MessageBoxCall> calls = boxes.Calls();
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [&](const MessageBoxCall& b) {
                                        return b.text.find(kWarningHead) != std::string::npos &&
                                               b.text.find("\"" + path + "\": ") != std::string::npos;
                                    }),
                      1)
                << start;
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
            EXPECT_EQ(Bytes(path), bytes);
        }
    }
}

// The forms that read as the loaders read them start clean: no file is named, every local segment
// has its channel, every device answers its poll, and no file is written. A device at a speed that
// the converter has no code for is named and does not answer; the others do.
TEST_F(InstallationFilesTest, FilesInEveryFormTheyReadInStartCleanAndEveryDeviceAnswers)
{
    auto lf = [](const std::string& rel) { return std::make_pair(rel, std::string("\n")); };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Edits>> files;  // each file with its edits
        std::vector<std::pair<std::string, std::string>> lfEnds;  // files saved with LF line ends
        const char* named = nullptr;  // the one file named, or null
        int down = -1;                // the device that does not answer, or -1
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"the sample as it is", {}, {}},
        {"a speed that is no converter speed", {{"Object/Data/Devices/Device000.ini", {{"38400", "38500"}}}}, {},
         "Object/Data/Devices/Device000.ini", 0},
        {"blanks, a sign, a 0x prefix, a number that is not read",
         {{"Object/Data/Devices/Device003.ini",
           {{nul + "4" + nul + "2" + nul + "00020001" + nul + "04h" + nul + "38400",
             nul + "x" + nul + " +2" + nul + "  20001" + nul + " 0x04" + nul + " 38400 "}}},
          {"Object/Data/Devices/Device005.ini", {{"10h", "0x10"}}}},
         {}},
        {"a device number with a Cyrillic А for its A",
         {{"Object/Data/Segments/Segments.table", {{"0001A001\r\n", "0001\xC0" "001\r\n"}}}},
         {}},
        {"counts followed by blanks", {{"Data/Devices/QX21.ini", {{"\r\n1\r\n3\r\n0\r\n", "\r\n1 \r\n 3\r\n0\t\r\n"}}}}, {}},
        {"LF line ends",
         {},
         {lf("Object/Data/Devices/DeviceItm.ini"), lf("Data/Devices/Devices.ini"), lf("Object/Data/PTPIP/PTPIP.ini"),
          lf("Object/Data/PTPIP/Port0001.ini"), lf("Data/Devices/QX21.ini"), lf("Data/Devices/In1.ini"),
          lf("Data/Devices/States/InStates.ini"), lf("Object/Data/Segments/Segments.table"),
          lf("Object/Data/Settings/Workstation.ini")}},
        // Ports and settings in the forms they read in.
        {"a port at a converter speed, its own line byte and time-out",
         {{"Object/Data/PTPIP/Port0001.ini", {{"38400", "115200"}, {"FFh", "1Ah"}, {"100", "250"}}}},
         {}},
        {"stations allowed by address, IPv6 and name",
         {{"Object/Data/Settings/Workstation.ini", {{"127.0.0.2", "127.0.0.2, ::1, post3.local, 10.0.0.255"}}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation fresh;
        const std::string root = fresh.Root();
        for (const auto& [rel, edits] : c.files)
            Damaged(root + "/" + rel, Damage::Edit, edits);
        for (const auto& [rel, ends] : c.lfEnds) {
            std::string bytes = Bytes(root + "/" + rel);
            for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at))
                bytes.erase(at, 1);
            std::ofstream(root + "/" + rel, std::ios::binary | std::ios::trunc) << bytes;
        }
        const std::map<std::string, std::string> before = OperatorFiles(root);
        boxes.Clear();
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            CMainFrame* frame = app.Frame();
            const std::vector<MessageBoxCall> calls = boxes.Calls();
            ASSERT_EQ(calls.size(), c.named ? 1u : 0u) << (calls.empty() ? "" : Cp1251ToUtf8(calls[0].text));
            if (c.named) {
                EXPECT_NE(calls[0].text.find("\"" + root + "/" + c.named + "\""), std::string::npos)
                    << Cp1251ToUtf8(calls[0].text);
            }
            LCPTPIPSegments& segments = frame->GetBus().GetSegments();
            for (DWORD i = 0; i < segments.GetCount(); ++i) {
                const LCPTPIPSegment* seg = segments.GetSegment(i);
                if (std::find(kLocal.begin(), kLocal.end(), seg->GetName()) != kLocal.end()) {
                    EXPECT_NE(seg->GetChanel(), nullptr) << Cp1251ToUtf8(seg->GetName());
                }
            }
            LCPTPIPDevices& devices = frame->GetBus().GetDevices();
            ASSERT_EQ(devices.GetCount(), 7u);
            EXPECT_TRUE(PumpUntil([&] {
                for (DWORD i = 0; i < devices.GetCount(); ++i)
                    if (static_cast<int>(i) != c.down && devices.GetDevice(i)->IsLinkDown())
                        return false;
                return true;
            }));
            for (DWORD i = 0; i < devices.GetCount(); ++i)
                EXPECT_EQ(devices.GetDevice(i)->IsLinkDown(), static_cast<int>(i) == c.down) << i;
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
        }
        const std::map<std::string, std::string> after = OperatorFiles(root);
        for (const auto& [rel, bytes] : before)
            EXPECT_TRUE(after.count(rel) && after.at(rel) == bytes) << rel << " changed";
    }
}

// A disarmed list the system cannot read (no access, a folder in its place) is not a damaged one: it
// is named as what it is, nothing is disarmed, and the file stays where it is, with every name it
// holds (another station's too), also after the close.
TEST_F(InstallationFilesTest, ADisarmedListThatCannotBeReadIsNamedAsWhatItIsAndLeftWhereItIs)
{
    const std::string list = "Object/Data/Settings/Unchecked.tbl";
    const UnreadableFiles unreadable;
    const struct {
        Damage damage;
        const char* cause;
    } cases[] = {
        {Damage::Unreadable, "Отказано в доступе"},
        {Damage::Folder, "это папка, а не файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DamageName(c.damage));
        Installation fresh;
        const std::string path = fresh.Root() + "/" + list;
        SCUncheckedDBT::Save(path, {"Север: зона 1", "Пост 2: зона 1"});
        const std::string bytes = Bytes(path);
        Damaged(path, c.damage);
        boxes.Clear();
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance());
            CMainFrame* frame = app.Frame();
            ASSERT_TRUE(PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
            ASSERT_TRUE(PumpUntil([&] { return boxes.Count() >= 1u && boxes.Last().caption == "Ошибка загрузки настроек"; }));
            const std::string text = boxes.Last().text;
            EXPECT_NE(text.find("\"" + path + "\" не прочитан: "), std::string::npos) << Cp1251ToUtf8(text);
            EXPECT_NE(text.find(c.cause), std::string::npos) << Cp1251ToUtf8(text);
            EXPECT_NE(text.find("при завершении работы не перезаписывается"), std::string::npos) << Cp1251ToUtf8(text);
            const int north = frame->GetBus().GetSegments().FindSegment("Север: зона 1");
            ASSERT_GE(north, 0);
            const LCPTPIPDeviceChanel* chanel = frame->GetBus().GetSegments().GetSegment(static_cast<DWORD>(north))->GetChanel();
            ASSERT_NE(chanel, nullptr);
            EXPECT_NE(chanel->GetStateIndex(), 1u);
            EXPECT_TRUE(CloseWorkstation(app));
            app.ExitInstance();
        }
        EXPECT_FALSE(fs::exists(path + ".bad"));
        UnreadableFiles::Clear();
        if (c.damage == Damage::Folder) {
            EXPECT_TRUE(fs::is_directory(path));
        } else {
            EXPECT_EQ(Bytes(path), bytes);
            std::vector<std::string> names;
            std::string error;
            DWORD code = 0;
            EXPECT_TRUE(SCUncheckedDBT::Load(path, names, error, code)) << error;
            EXPECT_EQ(names, (std::vector<std::string>{"Север: зона 1", "Пост 2: зона 1"}));
        }
    }
}

// Pictures and sounds in the forms their writers give them (run-length coded, no file size in the
// header, rows top-down, bytes after the pixels, chunks before the sound) are not named; one byte
// short, or a sound without its data, is.
TEST_F(InstallationFilesTest, PicturesAndSoundsAreNamedOnlyWhenTheyWillNotShowOrPlayWhole)
{
    const std::string bmp = Bytes(inst.Root() + "/Object/Data/Settings/ActionBarImage.bmp");
    const std::string plan = Bytes(inst.Root() + "/Object/Schemes/Scheme1.bmp");
    const std::string wav = Bytes(inst.Root() + "/Object/Sounds/Alarm.wav");
    auto with = [](std::string bytes, size_t at, const std::string& put) { return bytes.replace(at, put.size(), put); };
    const std::string zero4(4, '\0');
    // The sound with a chunk of 3 bytes (padded to 4) between its format and its data.
    const std::string listed = with(wav, 4, std::string("\x54\x56\x00\x00", 4)).insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    const struct {
        const char* what;
        WSMediaKind kind;
        std::string bytes;
        const char* problem;  // start of the problem, or empty
    } cases[] = {
        {"the sample's plan, run-length coded", WSMediaKind::Bitmap, plan, ""},
        {"no file size in the header", WSMediaKind::Bitmap, with(bmp, 2, zero4), ""},
        {"rows top-down", WSMediaKind::Bitmap, with(bmp, 22, std::string("\x38\xFF\xFF\xFF", 4)), ""},
        {"a byte after the pixels", WSMediaKind::Bitmap, bmp + "x", ""},
        {"a byte short", WSMediaKind::Bitmap, bmp.substr(0, bmp.size() - 1), "файл обрезан (180053 байт из 180054)"},
        {"a byte short, no file size", WSMediaKind::Bitmap, with(bmp, 2, zero4).substr(0, bmp.size() - 1), "файл обрезан"},
        {"the plan cut, no file size", WSMediaKind::Bitmap, with(plan, 2, zero4).substr(0, plan.size() / 2), "файл обрезан"},
        {"no bitmap", WSMediaKind::Bitmap, "BN" + bmp.substr(2), "файл не является рисунком BMP"},
        {"the sample's sound", WSMediaKind::Wave, wav, ""},
        {"a chunk before the data", WSMediaKind::Wave, listed, ""},
        {"a sound a byte short", WSMediaKind::Wave, wav.substr(0, wav.size() - 1), "файл обрезан"},
        {"no data chunk", WSMediaKind::Wave, with(wav.substr(0, 36), 4, std::string("\x1C\0\0\0", 4)), "файл не является звуком WAV"},
        {"data past the file", WSMediaKind::Wave, with(wav, 40, std::string("\xFF\xFF\0\0", 4)), "файл обрезан"},
    };
    const std::string path = inst.Root() + "/media";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(WSMediaFileProblem(path, c.kind, true).rfind(c.problem, 0), 0u) << Cp1251ToUtf8(WSMediaFileProblem(path, c.kind, true));
        if (!*c.problem) {
            EXPECT_EQ(WSMediaFileProblem(path, c.kind, true), "");
        }
    }
    fs::remove(path);
    EXPECT_EQ(WSMediaFileProblem(path, WSMediaKind::Bitmap, false), "");
    EXPECT_EQ(WSMediaFileProblem(path, WSMediaKind::Wave, true), "файл не найден");
}
