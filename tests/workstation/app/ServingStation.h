// A workstation of the tests run as a child process of its own: this test binary started again with
// one test and the installation folder in its environment, driven by command lines on its standard
// input and answering with lines that start "A> " on its standard output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/WinTypes.h"
#include "tests/bus/BusTestKit.h"

namespace apptest {

constexpr const char* kServingRoot = "VESK_SERVING_STATION";
constexpr const char* kReply = "A> ";

// One command line in, one reply line out. Started with fork and exec, which the thread checks
// follow (Qt's own process start is hidden from them).
class ServingStation {
public:
    // Runs the test (suite.name) of this binary on the installation folder; true once it is ready.
    bool Start(const std::string& root, const std::string& test)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return false;
        // Everything the child needs is made before it exists: it only redirects and executes.
        const std::string exe = QCoreApplication::applicationFilePath().toStdString();
        const std::string filter = "--gtest_filter=" + test;
        std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        const std::string variable = std::string(kServingRoot) + "=" + Cp1251ToUtf8(root);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::execve(exe.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
        return m_pid > 0 && Reply() == "ready";
    }
    // The reply to a command; empty when none came.
    std::string Command(const std::string& line)
    {
        Write(line + "\n");
        return Reply();
    }
    DWORD State(const char* segment) { return static_cast<DWORD>(std::stoul("0" + Command(std::string("state ") + segment))); }
    // Exit code once it has closed its workstation; -1 when it did not end.
    int Quit()
    {
        Write("quit\n");
        ::close(m_in);
        m_in = -1;
        int status = 0;
        const bool ended = bustest::PumpUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, 30000);
        m_pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ServingStation()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

private:
    void Write(const std::string& text)
    {
        if (m_in >= 0 && ::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "the serving station does not take commands";
    }
    std::string Reply()
    {
        std::string line;
        bustest::PumpUntil(
            [&] {
                char buffer[512];
                for (ssize_t n; (n = ::read(m_out, buffer, sizeof buffer)) > 0;)
                    m_buffer.append(buffer, static_cast<size_t>(n));
                for (size_t eol; (eol = m_buffer.find('\n')) != std::string::npos;) {
                    const std::string got = m_buffer.substr(0, eol);
                    m_buffer.erase(0, eol + 1);
                    if (got.rfind(kReply, 0) == 0) {
                        line = got.substr(std::string(kReply).size());
                        return true;
                    }
                }
                return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            },
            20000);
        return line;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

}  // namespace apptest
