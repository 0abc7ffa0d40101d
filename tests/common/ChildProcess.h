// A program run by a test: started with fork and exec, which the thread checks follow (Qt's own
// process start is hidden from them and leaves their view of this process's threads wrong), its
// standard output and error read into strings, its input empty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace testproc {

// This process's environment without the variables named, with the NAME=value entries added.
inline std::vector<std::string> Environment(std::initializer_list<const char*> without, const std::vector<std::string>& with = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        for (const char* name : without) {
            const size_t n = std::strlen(name);
            dropped = dropped || (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=');
        }
        if (!dropped)
            env.emplace_back(*e);
    }
    env.insert(env.end(), with.begin(), with.end());
    return env;
}

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }

    // Starts the program with the arguments and the environment; false when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        // Everything the child needs is made before it exists: it only redirects and executes.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int out[2], err[2];
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in);
            return false;
        }
        if (::pipe2(err, O_CLOEXEC) != 0) {
            for (int fd : {in, out[0], out[1]})
                ::close(fd);
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in, STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        for (int fd : {in, out[1], err[1]})
            ::close(fd);
        m_out = out[0];
        m_err = err[0];
        for (int fd : {m_out, m_err})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return m_pid > 0;
    }

    // Takes what the program wrote so far; true once it has ended.
    bool Poll()
    {
        if (m_pid > 0) {
            Read();
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_status = status;
                Read();  // the rest it wrote before it ended
            }
        }
        return m_pid <= 0;
    }
    // Waits for the end (the output is read meanwhile); false when the limit passed first.
    bool WaitForEnd(int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!Poll()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
            ::poll(p, 2, 10);
        }
        return true;
    }
    // Sends the signal to the program (by its PID) and waits for its end; false when the limit passed first.
    bool Stop(int signo, int limitMs)
    {
        if (m_pid > 0 && ::kill(m_pid, signo) != 0)
            return false;
        return WaitForEnd(limitMs);
    }
    // The program ended by itself, not by a signal; its exit code (-1 otherwise).
    bool Exited() const { return m_pid < 0 && m_status >= 0 && WIFEXITED(m_status); }
    int ExitCode() const { return Exited() ? WEXITSTATUS(m_status) : -1; }
    const std::string& Out() const { return m_outText; }
    const std::string& Err() const { return m_errText; }

private:
    void Read()
    {
        char buffer[4096];
        for (auto [fd, text] : {std::pair{m_out, &m_outText}, std::pair{m_err, &m_errText}}) {
            ssize_t n;
            while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                text->append(buffer, static_cast<size_t>(n));
        }
    }

    pid_t m_pid = 0;
    int m_status = -1;
    int m_out = -1, m_err = -1;
    std::string m_outText, m_errText;
};

}  // namespace testproc
