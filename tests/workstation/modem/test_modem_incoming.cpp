// Incoming links: clearing the dial-in ports, the logon of the modem account when the server
// refuses the program's own, and the password kept out of every text.
#include "ModemTestKit.h"

#include "platform/Logon.h"
#include "tests/common/MsgBoxRecorder.h"

using namespace modemtest;

namespace {

// Logs the logon calls; the password is only compared, never kept.
class RecLogon : public LogonService {
public:
    // Notes the user and whether the password matched, under the lock because links call from
    // their worker threads. A refusal leaves the token unset; success gives a dummy non-null
    // handle, which the other calls ignore.
    DWORD Logon(LPCSTR user, LPCSTR, LPCSTR password, DWORD, DWORD, HANDLE* token) override
    {
        std::lock_guard<std::mutex> lock(m);
        log.push_back(std::string("logon ") + user + (std::string(password) == expected ? " right" : " wrong"));
        if (!accept)
            return ERROR_LOGON_FAILURE;
        *token = reinterpret_cast<HANDLE>(1);
        return 0;
    }
    DWORD Impersonate(HANDLE) override { return Add("impersonate"); }
    DWORD Revert() override { return Add("revert"); }
    DWORD CloseToken(HANDLE) override { return Add("close"); }
    // Returns 0, the success code, so the calls above can pass it straight on. It takes the lock
    // itself and must not be called with m held.
    DWORD Add(const char* what)
    {
        std::lock_guard<std::mutex> lock(m);
        log.push_back(what);
        return 0;
    }
    // Returns a copy made under the lock, so a test can look through it while a worker adds lines.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m);
        return log;
    }

    std::mutex m;
    std::vector<std::string> log;
    std::string expected;
    bool accept = true;
};

class IncomingTest : public ModemTest {
protected:
    void SetUp() override
    {
        ModemTest::SetUp();
        SetLogonService(&logon);
        logon.expected = "pass";
    }
    // The base class goes first: it joins the workers, which may still call the logon service
    // until then.
    void TearDown() override
    {
        ModemTest::TearDown();
        SetLogonService(nullptr);
    }
    RecLogon logon;
};

// "user" and "pass" as the table stores them.
const char* const kUser = "\x8A\x8C\x9A\x8D";
const char* const kPass = "\x8F\x9E\x8C\x8C";

}  // namespace

TEST_F(IncomingTest, EveryPortIsDisconnectedAndTheFirstErrorIsTheResult)
{
    sim.SetPorts({"COM1", "COM2", "COM3"});
    Load({{false, "ST3"}}, kUser, kPass);
    manager.StartAll();
    Settle(0);
    EXPECT_EQ(manager.GetLink(0)->GetResult().m_strSource, "Связь с: ST3");
    EXPECT_EQ(Message(0), "Отключено успешно");
    const std::vector<std::string> log = sim.Log();
    ASSERT_EQ(log.size(), 5u);
    // Only the start of this entry is compared; the remaining four are checked in full and in
    // order.
    EXPECT_EQ(log[0].rfind("server connect ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()),
              (std::vector<std::string>{"port disconnect COM1", "port disconnect COM2", "port disconnect COM3",
                                        "server disconnect"}));
    EXPECT_TRUE(logon.Log().empty());

    // COM2 fails with 5 and COM3 with 6. The message must show 5, the first error, though the
    // later port is still tried. The simulator's log runs on, so two runs of five entries make 10.
    sim.SetPortDisconnectResult("COM2", ERROR_ACCESS_DENIED);
    sim.SetPortDisconnectResult("COM3", ERROR_INVALID_HANDLE);
    manager.RestartByName("ST3");
    Settle(0);
    EXPECT_EQ(Message(0), "Ош. модемного отключения: 5");
    EXPECT_EQ(sim.Log().size(), 10u);  // COM3 was still tried
    ASSERT_EQ(frame.archived.size(), 2u);
}

TEST_F(IncomingTest, AccessDeniedLogsOnAsTheModemAccountAndTriesAgain)
{
    // One refusal is set up, so the first connect fails and the second, made under the modem
    // account, goes through.
    sim.SetServerConnectResults({ERROR_ACCESS_DENIED});
    sim.SetPorts({"COM1"});
    Load({{false, "ST3"}}, kUser, kPass);
    manager.StartAll();
    Settle(0);
    EXPECT_EQ(Message(0), "Отключено успешно");
    // The impersonation ends after the server is let go.
    EXPECT_EQ(logon.Log(), (std::vector<std::string>{"logon user right", "impersonate", "revert", "close"}));
    EXPECT_EQ(sim.Log().back(), "server disconnect");
}

TEST_F(IncomingTest, AFailedLogonShowsOnlyInTheSecondTrysError)
{
    MsgBoxRecorder boxes;
    logon.accept = false;
    // Both connects are refused, and the message carries the second one's error 5, not the logon's
    // own.
    sim.SetServerConnectResults({ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED});
    Load({{false, "ST3"}}, kUser, kPass);
    manager.StartAll();
    Settle(0);
    EXPECT_EQ(Message(0), "Ош. модемного отключения: 5");
    // No token was obtained, so there is nothing to impersonate, revert or close.
    EXPECT_EQ(logon.Log(), (std::vector<std::string>{"logon user right"}));
    EXPECT_EQ(boxes.Count(), 0u);
    // Source and message are searched together for the plain password in each archived event.
    for (const ArchivedEvent& e : frame.archived)
        EXPECT_EQ((e.source + e.message).find("pass"), std::string::npos);
}

TEST_F(IncomingTest, WithoutTheSystemsLogonTheSecondTryFails)
{
    // Replaces the service that SetUp installed. The outcome is the same error 5 as after a
    // refused logon.
    SetLogonService(nullptr);  // this system logs no other account on
    sim.SetServerConnectResults({ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED});
    Load({{false, "ST3"}}, kUser, kPass);
    manager.StartAll();
    Settle(0);
    EXPECT_EQ(Message(0), "Ош. модемного отключения: 5");
}
