// The program itself (Bin/VESKSys of this build) started offscreen, twice, on a copy of the sample whose
// port list gives port 1 by two files: the second file, said unchanged, keeps its bytes while a third
// file that lacks its time-out is written again; every other file hashes as before, and the next
// start names the same file and never the list.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp1251.h"
#include "tests/common/ChildProcess.h"
#include "tests/workstation/app/AppTestKit.h"

using namespace apptest;

namespace {

using Clock = std::chrono::steady_clock;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kDeadline = std::chrono::seconds(180);
#else
constexpr auto kDeadline = std::chrono::seconds(60);
#endif

constexpr const char* kPorts = "Object/Data/PTPIP/";
const std::string kList = "Line.ini\r\nPort0001.ini\r\nPort0003.ini\r\n";
const std::string kSecond = "1\r\n19200\r\n05h\r\nfalse\r\n777\r\n";

// FNV-1a of a file's bytes.
uint64_t Digest(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        h = (h ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
    return h;
}

// Every file of the installation but what the program writes of its own (the archive, the disarmed list).
std::map<std::string, uint64_t> Digests(const std::string& root)
{
    std::map<std::string, uint64_t> out;
    for (const char* top : {"Object", "Data"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/" + top)) {
            const std::string rel = std::filesystem::relative(e.path(), root).string();
            if (e.is_regular_file() && rel.rfind("Object/Data/Arch/", 0) != 0 &&
                rel != "Object/Data/Settings/Unchecked.tbl")
                out[rel] = Digest(e.path());
        }
    return out;
}

// The archive rows that name a file of the installation as not read whole.
std::vector<std::string> NamedFiles(const std::string& root)
{
    std::vector<std::string> named;
    for (const std::string& row : ArchiveRecords(root))
        if (row.rfind("Конфигурация системы|Файл \"", 0) == 0)
            named.push_back(row);
    return named;
}

size_t Naming(const std::vector<std::string>& rows, const std::string& path)
{
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) {
        return r.find("Файл \"" + path + "\"") != std::string::npos;
    }));
}

}  // namespace

TEST(ProgramPortFiles, AFileSaidUnchangedKeepsItsBytesAndTheNextStartNamesNoList)
{
    Installation inst;
    const std::string root = inst.Root();
    const std::string exe = root + "/Bin/VESKSys";
    std::filesystem::copy_file(Cp1251ToUtf8(VESK_PROGRAM), exe);
    inst.Write(std::string(kPorts) + "PTPIP.ini", kList);
    inst.Write(std::string(kPorts) + "Line.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    inst.Write(std::string(kPorts) + "Port0001.ini", kSecond);
    inst.Write(std::string(kPorts) + "Port0003.ini", "3\r\n38400\r\nFFh\r\nfalse\r\n");
    const std::string second = root + "/" + kPorts + "Port0001.ini";
    const std::string list = root + "/" + kPorts + "PTPIP.ini";
    const std::vector<std::string> env = testproc::Environment(
        {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + root + "/lock"});

    std::map<std::string, uint64_t> before = Digests(root);
    for (size_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        testproc::ChildProcess program;
        ASSERT_TRUE(program.Start(exe, {}, env));
        // The port file said unchanged is named in the archive once the load is told (the box stays up).
        const Clock::time_point deadline = Clock::now() + kDeadline;
        while (Naming(NamedFiles(root), second) < start && Clock::now() < deadline && !program.Poll())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<std::string> named = NamedFiles(root);
        ASSERT_EQ(Naming(named, second), start) << program.Err();
        EXPECT_EQ(Naming(named, list), 0u);
        EXPECT_EQ(Naming(named, root + "/" + kPorts + "Line.ini"), 0u);
        EXPECT_EQ(Naming(named, root + "/" + kPorts + "Port0003.ini"), 0u);
        ASSERT_TRUE(program.Stop(SIGTERM, 30000));

        // Only the file that lacked its time-out was written, with its own port's settings.
        const std::map<std::string, uint64_t> after = Digests(root);
        for (const auto& [rel, digest] : before) {
            ASSERT_TRUE(after.count(rel)) << rel << " is gone";
            if (start == 1 && rel == std::string(kPorts) + "Port0003.ini")
                EXPECT_NE(after.at(rel), digest) << rel << " was not written";
            else
                EXPECT_EQ(after.at(rel), digest) << rel << " changed";
        }
        EXPECT_EQ(after.size(), before.size());
        before = after;
    }
    std::ifstream written(root + "/" + kPorts + "Port0003.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "3\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
}
