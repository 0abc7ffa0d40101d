/*
 * Runs pon and poff as child processes and reads the state of links from /proc instead of
 * remembering it. A handle is just a number that m_Handles maps to a peer name; the running pppd
 * processes decide at query time whether its link exists. Dial publishes the handle, then records
 * the child's pid in m_Dialing for as long as it waits, which lets HangUp on another thread end
 * that wait. m_Lock guards both maps and the handle counter, and is not held while a child is
 * waited for or /proc is scanned.
 */
#include "platform/DialUpPppd.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ComputerName.h"
#include "platform/LastError.h"

extern char** environ;

namespace {

constexpr const char* kPppd = "/usr/sbin/pppd";
constexpr const char* kPon = "/usr/bin/pon";
constexpr const char* kPoff = "/usr/bin/poff";
// The local server keeps no session, so one fixed non-null number serves as its handle and the
// port calls merely compare against it.
constexpr uintptr_t kServer = 1;

bool IsExecutable(const char* path) { return access(path, X_OK) == 0; }

// Runs the program with the argument list and waits for it; the child's pid is reported before the
// wait. Returns the exit status, or -1 with errno when it could not be started.
int Run(const char* program, const std::vector<std::string>& args, const std::function<void(pid_t)>& started)
{
    // The pointers refer into args, which outlives the spawn; the list has to end with a null
    // pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error code and need not set errno, so the code is copied there for
    // callers that read errno after -1.
    if (err != 0) {
        errno = err;
        return -1;
    }
    // Has to come before the wait: Dial records the pid here, and HangUp needs it while the child
    // is still running.
    if (started)
        started(pid);
    int status = 0;
    // EINTR means a signal interrupted the wait, not that the child ended, so the wait is
    // repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by a signal gives 128 plus the signal number: SIGTERM (15) gives 143.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Splits the arguments at their NUL terminators: pppd, call and office, each followed by a NUL,
// give three strings and no empty fourth. The list is empty when the process has gone and the file
// cannot be opened.
std::vector<std::string> CommandLine(const std::string& procDir)
{
    std::ifstream in(procDir + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

}  // namespace

bool PppdDialUpService::IsInstalled() { return IsExecutable(kPppd) && IsExecutable(kPon) && IsExecutable(kPoff); }

// The name becomes both a program argument and a file name below the peers folder. A leading '-'
// would read as an option, and '/' is not in the accepted set, so "isp-2" passes while "../x" and
// "a/b" fail.
bool PppdDialUpService::IsPlainPeerName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-')
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// The first element is only the name the program sees as its own; the file that runs is the path
// given to Run.
std::vector<std::string> PppdDialUpService::DialArguments(const std::string& peer) { return {"pon", peer, "updetach"}; }

std::vector<std::string> PppdDialUpService::HangUpArguments(const std::string& peer) { return {"poff", peer}; }

DWORD PppdDialUpService::DialErrorFromExitStatus(int status)
{
    // pppd's exit statuses (pppd(8), EXIT STATUS) by the dial error that says the same.
    switch (status) {
    case 0: return 0;
    case 5: return ERROR_USER_DISCONNECTION;                 // ended by a signal (hung up)
    case 6: case 7: return ERROR_PORT_NOT_AVAILABLE;         // serial port locked or not opened
    case 8: return ERROR_NO_ANSWER;                          // the connect script failed
    case 10: case 15: return ERROR_PPP_TIMEOUT;              // negotiation failed, peer silent
    case 16: return ERROR_PORT_DISCONNECTED;                 // the modem hung up
    case 11: case 19: return ERROR_AUTHENTICATION_FAILURE;   // authentication failed
    case 4: case 3: return ERROR_HARDWARE_FAILURE;           // no PPP in the kernel, no rights
    // Takes the statuses without a case above, such as 1 or 2.
    default: return ERROR_FROM_DEVICE;
    }
}

// {"pppd", "call", "office", "updetach"} gives "office". The search skips the program name, and
// the bound i + 1 < size() makes a final "call" without a value, or an empty list, give an empty
// string.
std::string PppdDialUpService::PeerOfCommandLine(const std::vector<std::string>& args)
{
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "call")
            return args[i + 1];
    return {};
}

PppdDialUpService::PppdDialUpService(std::string peersFolder) : m_strPeers(std::move(peersFolder)) {}

std::vector<PppdDialUpService::Process> PppdDialUpService::RunningPppd()
{
    std::vector<Process> found;
    DIR* dir = opendir("/proc");
    if (!dir)
        return found;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long pid = strtol(e->d_name, &end, 10);
        // Keeps the purely numeric names, which are the processes: "self" converts to 0, and a
        // name with trailing letters leaves *end set.
        if (pid <= 0 || *end)
            continue;
        const std::vector<std::string> args = CommandLine(std::string("/proc/") + e->d_name);
        // Empty for kernel threads, zombies and processes that ended since readdir.
        if (args.empty())
            continue;
        const std::string& prog = args[0];
        const size_t slash = prog.rfind('/');
        if (prog.substr(slash == std::string::npos ? 0 : slash + 1) != "pppd")
            continue;
        found.push_back({static_cast<pid_t>(pid), PeerOfCommandLine(args)});
    }
    closedir(dir);
    return found;
}

// The caller holds m_Lock. A peer keeps one handle for the life of the service: entries are not
// removed, so dialling it again gives the same number. Numbering starts at 1, so a handle is not
// null.
HRASCONN PppdDialUpService::HandleOfLocked(const std::string& peer)
{
    for (const auto& [h, p] : m_Handles)
        if (p == peer)
            return reinterpret_cast<HRASCONN>(h);
    const uintptr_t h = m_nNextHandle++;
    m_Handles[h] = peer;
    return reinterpret_cast<HRASCONN>(h);
}

std::string PppdDialUpService::PeerOf(HRASCONN handle)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto it = m_Handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_Handles.end() ? std::string() : it->second;
}

DWORD PppdDialUpService::EnumConnections(std::vector<RASCONN>& connections)
{
    connections.clear();
    const std::vector<Process> running = RunningPppd();
    std::lock_guard<std::mutex> lock(m_Lock);
    // Processes with an empty or non-plain peer name are left out, so every listed entry passes
    // the name check of Dial. Two pppd processes of one peer appear twice with the same handle.
    for (const Process& p : running)
        if (!p.peer.empty() && IsPlainPeerName(p.peer))
            connections.push_back({HandleOfLocked(p.peer), p.peer});
    return 0;
}

DWORD PppdDialUpService::Dial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle)
{
    const std::string& peer = params.szEntryName;
    if (!IsPlainPeerName(peer))
        return ERROR_INVALID_NAME;
    struct stat st;
    if (stat((m_strPeers + "/" + peer).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    HRASCONN h;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        h = HandleOfLocked(peer);
    }
    // Stored before the program starts, so that another thread already has a handle to hang up
    // while Run blocks.
    handle->store(h);
    const uintptr_t key = reinterpret_cast<uintptr_t>(h);
    const int status = Run(kPon, DialArguments(peer), [&](pid_t pid) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Dialing[key] = pid;
    });
    // Saved at once, because the locking and erasing below may change errno before it is mapped.
    const int err = errno;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Dialing.erase(key);
    }
    if (status < 0)
        return MapErrno(err);
    return DialErrorFromExitStatus(status);
}

DWORD PppdDialUpService::HangUp(HRASCONN handle)
{
    // PeerOf takes and releases m_Lock itself; calling it with the lock held would deadlock, as
    // std::mutex is not recursive.
    const std::string peer = PeerOf(handle);
    if (peer.empty())
        return ERROR_INVALID_HANDLE;
    {
        // A dial that still waits ends with its pppd (it has not detached yet).
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto it = m_Dialing.find(reinterpret_cast<uintptr_t>(handle));
        if (it != m_Dialing.end())
            kill(it->second, SIGTERM);
    }
    const int status = Run(kPoff, HangUpArguments(peer), nullptr);
    if (status < 0)
        return MapErrno(errno);
    return 0;  // poff also fails when the link has already gone
}

DWORD PppdDialUpService::GetConnectStatus(HRASCONN handle, RASCONNSTATUS& status)
{
    const std::string peer = PeerOf(handle);
    if (peer.empty())
        return ERROR_INVALID_HANDLE;
    for (const Process& p : RunningPppd()) {
        if (p.peer == peer) {
            status.rasconnstate = RASCS_Connected;
            status.dwError = 0;
            return 0;
        }
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Dialing.count(reinterpret_cast<uintptr_t>(handle))) {
        status.rasconnstate = RASCS_OpenPort;
        return 0;
    }
    // Neither running nor being dialled. The handle stays in m_Handles and becomes valid again
    // when its peer is next dialled.
    return ERROR_INVALID_HANDLE;
}

DWORD PppdDialUpService::ServerConnect(const std::string& serverName, HMPRSERVER* server)
{
    std::string own;
    if (!GetComputerNameA(own))
        return GetLastError();
    if (serverName != own)
        return ERROR_CALL_NOT_IMPLEMENTED;  // only the local server is administered
    *server = reinterpret_cast<HMPRSERVER>(kServer);
    return 0;
}

DWORD PppdDialUpService::PortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports)
{
    if (reinterpret_cast<uintptr_t>(server) != kServer)
        return ERROR_INVALID_HANDLE;
    // The pid doubles as the port handle, so pid 1234 becomes the port "pppd 1234". Ports are
    // appended; the list is not cleared first.
    for (const Process& p : RunningPppd())
        if (p.peer.empty())
            ports.push_back({reinterpret_cast<HRASPORT>(static_cast<uintptr_t>(p.pid)), "pppd " + std::to_string(p.pid)});
    return 0;
}

DWORD PppdDialUpService::PortDisconnect(HMPRSERVER server, HRASPORT port)
{
    if (reinterpret_cast<uintptr_t>(server) != kServer)
        return ERROR_INVALID_HANDLE;
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<uintptr_t>(port));
    // Only a pppd that still answers a line: the pid may have been reused since the enumeration.
    bool found = false;
    for (const Process& p : RunningPppd())
        found = found || (p.pid == pid && p.peer.empty());
    if (!found)
        return 0;  // already gone
    // ESRCH means that the process ended after the scan, which counts as success. A return of 0
    // means the signal was sent; pppd may still be closing the line.
    if (kill(pid, SIGTERM) != 0)
        return errno == ESRCH ? 0 : (errno == EPERM ? ERROR_ACCESS_DENIED : MapErrno(errno));
    return 0;
}

// ServerConnect opened nothing, so there is nothing to release.
DWORD PppdDialUpService::ServerDisconnect(HMPRSERVER server)
{
    return reinterpret_cast<uintptr_t>(server) == kServer ? 0 : ERROR_INVALID_HANDLE;
}
