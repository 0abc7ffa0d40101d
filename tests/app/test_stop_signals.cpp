// The program itself (Bin/VESKSys of this build) on a copy of the sample, stopped by a signal while a
// peer station has just disarmed one of its zones: the archive rows of that last second and the
// disarmed list are in the files afterwards, and the exit status is 0.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/workstation/app/AppTestKit.h"
#include "workstation/SCUncheckedDBT.h"

using namespace apptest;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kZone = "Север: зона 1";
constexpr const char* kPeer = "Пост 2";  // the station host the sample's table names
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kDeadline = std::chrono::seconds(120);
#else
constexpr auto kDeadline = std::chrono::seconds(30);
#endif

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(in[at + i]);
    return v;
}

// One station packet: its length, the string count, the zero-terminated strings.
std::string Packet(std::initializer_list<std::string> strings)
{
    std::string body;
    for (const std::string& s : strings)
        body += s + '\0';
    std::string out;
    PutU32(out, static_cast<uint32_t>(body.size() + 4));
    PutU32(out, static_cast<uint32_t>(strings.size()));
    return out + body;
}

// The peer station "Пост 2" connected to the program's listener from the address its table names.
class Peer {
public:
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Tries until the program listens or the deadline passes.
    bool Connect(Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{}, remote{};
            local.sin_family = remote.sin_family = AF_INET;
            ::inet_pton(AF_INET, StationAddressOfTest(2).c_str(), &local.sin_addr);
            ::inet_pton(AF_INET, StationAddressOfTest(0).c_str(), &remote.sin_addr);
            remote.sin_port = htons(StationPortOfTest());
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0)
                return true;
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool Send(const std::string& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // Reads packets until one holds the strings given in a row; false at the deadline.
    bool WaitFor(const std::vector<std::string>& row, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            for (;;) {
                if (m_in.size() < 4 || m_in.size() < 4 + size_t{GetU32(m_in, 0)})
                    break;
                const size_t length = GetU32(m_in, 0);
                std::vector<std::string> strings;
                for (size_t at = 8; at < 4 + length;) {
                    const size_t end = m_in.find('\0', at);
                    if (end == std::string::npos || end >= 4 + length)
                        break;
                    strings.push_back(m_in.substr(at, end - at));
                    at = end + 1;
                }
                m_in.erase(0, 4 + length);
                if (std::search(strings.begin(), strings.end(), row.begin(), row.end()) != strings.end())
                    return true;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                m_in.append(buffer, static_cast<size_t>(n));
            }
        }
        return false;
    }

private:
    int m_fd = -1;
    std::string m_in;
};

class StopSignalTest : public ::testing::TestWithParam<int> {
protected:
    ~StopSignalTest() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // The program started on the copy, offscreen, with its lock in the copy.
    void Start()
    {
        const std::string exe = inst.Root() + "/Bin/VESKSys";
        std::filesystem::copy_file(VESK_PROGRAM, exe);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
                env.emplace_back(*e);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("XDG_RUNTIME_DIR=" + inst.Root() + "/lock");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            // Started as from a session, whatever the test runner left ignored.
            for (int signo : {SIGTERM, SIGHUP, SIGINT})
                ::signal(signo, SIG_DFL);
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    // The exit status once the program has ended; -1 when it did not end in time or ended otherwise.
    int Wait(Clock::time_point deadline)
    {
        int status = 0;
        while (Clock::now() < deadline) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    Installation inst;
    pid_t m_pid = -1;
};

}  // namespace

TEST_P(StopSignalTest, TheLastSecondsEventsAndTheDisarmedZoneAreKept)
{
    const Clock::time_point deadline = Clock::now() + kDeadline;
    Start();
    Peer peer;
    ASSERT_TRUE(peer.Connect(deadline));
    ASSERT_TRUE(peer.Send(Packet({"HSQuestion", kPeer, "5", "", "", "AddSegment", kZone})));
    ASSERT_TRUE(peer.WaitFor({"HSAnswer"}, deadline));
    // The connection's own row has been written: what follows is queued afresh.
    bool written = false;
    while (!written && Clock::now() < deadline) {
        for (const std::string& r : ArchiveRecords(inst.Root()))
            written = written || r.find("|Вх. подключение установлено") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(written);

    // The peer disarms the zone; its state comes back as 1 (disarmed), and the signal follows at once.
    ASSERT_TRUE(peer.Send(Packet({"SegmentStateSet", kZone, "Off"})));
    ASSERT_TRUE(peer.WaitFor({"SegmentStateChange", kZone, "Norm", "In", "1"}, deadline));
    // The peer's request and the zone's own event, both queued in this last second.
    const std::string request = "|Удалённое управление: " + std::string(kZone) + " - выкл.";
    const std::string disarmed = std::string(kZone) + "|снят с охраны";
    auto lastSecond = [&] {
        int found = 0;
        for (const std::string& r : ArchiveRecords(inst.Root()))
            found += r == disarmed ||
                     (r.size() > request.size() && r.compare(r.size() - request.size(), request.size(), request) == 0);
        return found;
    };
    ASSERT_EQ(lastSecond(), 0) << "written before the signal";
    const std::string unchecked = inst.Root() + "/Object/Data/Settings/Unchecked.tbl";
    ASSERT_FALSE(std::filesystem::exists(unchecked));
    ASSERT_EQ(::kill(m_pid, GetParam()), 0);
    EXPECT_EQ(Wait(deadline), 0);

    EXPECT_EQ(lastSecond(), 2);
    std::vector<std::string> names;
    std::string error;
    DWORD code = 0;
    ASSERT_TRUE(SCUncheckedDBT::Load(unchecked, names, error, code)) << error;
    EXPECT_EQ(names, std::vector<std::string>{kZone});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });
