// The dial-up layer: the pppd service's peer names, argument lists and exit statuses, and the calls
// it refuses before any program is started.
#include <gtest/gtest.h>

#include "platform/ComputerName.h"
#include "platform/DialUp.h"
#include "platform/DialUpPppd.h"

// A peer name ends up as a program argument and as a file name in the peers folder, so the check
// lists what may pass instead of what may not.
TEST(DialUpPppd, OnlyPlainPeerNamesPass)
{
    for (const std::string& ok :
         {std::string("ST2"), std::string("provider"), std::string("a.b-c_d"), std::string("0"), std::string(64, 'x')})
        EXPECT_TRUE(PppdDialUpService::IsPlainPeerName(ok)) << ok;
    // 64 characters pass and 65 do not. A leading dash could be taken for an option, and a slash
    // would lead out of the peers folder. The last name is built with its length, 3, or it would
    // end at the NUL and pass as plain "a".
    for (const std::string& bad : {std::string(), std::string(65, 'x'), std::string("../etc/passwd"), std::string("a/b"),
                                  std::string("-q"), std::string(".hidden"), std::string("a b"), std::string("a;reboot"),
                                  std::string("$(id)"), std::string("Ст2"), std::string("a\nb"), std::string("a\0b", 3)})
        EXPECT_FALSE(PppdDialUpService::IsPlainPeerName(bad)) << bad;
}

TEST(DialUpPppd, ProgramsGetArgumentLists)
{
    // Each argument is its own list element, so nothing has to be quoted or split again. With
    // updetach, pppd leaves the foreground only once the link is up, so the exit status of the
    // dial tells its result.
    EXPECT_EQ(PppdDialUpService::DialArguments("ST2"), (std::vector<std::string>{"pon", "ST2", "updetach"}));
    EXPECT_EQ(PppdDialUpService::HangUpArguments("ST2"), (std::vector<std::string>{"poff", "ST2"}));
    // The peer is the word after "call". A command line without that word, or with nothing after
    // it, gives an empty name.
    EXPECT_EQ(PppdDialUpService::PeerOfCommandLine({"/usr/sbin/pppd", "call", "ST2", "updetach"}), "ST2");
    EXPECT_EQ(PppdDialUpService::PeerOfCommandLine({"pppd", "/dev/ttyS0", "115200"}), "");
    EXPECT_EQ(PppdDialUpService::PeerOfCommandLine({"pppd", "call"}), "");
}

TEST(DialUpPppd, ExitStatusesBecomeDialErrors)
{
    // Statuses without a meaning of their own, here 1 and 137, become the general
    // ERROR_FROM_DEVICE.
    const std::pair<int, DWORD> rows[] = {{0, 0},
                                          {5, ERROR_USER_DISCONNECTION},
                                          {7, ERROR_PORT_NOT_AVAILABLE},
                                          {8, ERROR_NO_ANSWER},
                                          {16, ERROR_PORT_DISCONNECTED},
                                          {19, ERROR_AUTHENTICATION_FAILURE},
                                          {1, ERROR_FROM_DEVICE},
                                          {137, ERROR_FROM_DEVICE}};
    for (const auto& [status, code] : rows)
        EXPECT_EQ(PppdDialUpService::DialErrorFromExitStatus(status), code) << status;
}

TEST(DialUpPppd, BadNamesAndMissingPeersAreRefusedBeforeAnyProgramRuns)
{
    // The peers folder does not exist, so even a well-formed name such as ST2 has no entry, and no
    // real dial can start on the test machine.
    PppdDialUpService service("/nonexistent/peers");
    std::atomic<HRASCONN> handle{nullptr};
    // The name is checked before the entry is looked up: a malformed one gives the name error, not
    // the missing entry error of the next call.
    EXPECT_EQ(service.Dial({"../x"}, &handle), ERROR_INVALID_NAME);
    EXPECT_EQ(service.Dial({"ST2"}, &handle), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(handle.load(), nullptr);
    // 99 was never handed out by this service, so it must be refused as unknown and not used as a
    // pointer.
    EXPECT_EQ(service.HangUp(reinterpret_cast<HRASCONN>(99)), ERROR_INVALID_HANDLE);
    RASCONNSTATUS status;
    EXPECT_EQ(service.GetConnectStatus(reinterpret_cast<HRASCONN>(99), status), ERROR_INVALID_HANDLE);
    HMPRSERVER server = nullptr;
    EXPECT_EQ(service.ServerConnect("not-this-computer-name", &server), ERROR_CALL_NOT_IMPLEMENTED);
}

TEST(DialUp, TheCallsCheckTheirArguments)
{
    // One character over the longest entry name the interface allows.
    RASDIALPARAMS params{std::string(RAS_MaxEntryName + 1, 'x')};
    std::atomic<HRASCONN> handle{nullptr};
    EXPECT_EQ(RasDial(params, &handle), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasDial({"ST2"}, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasHangUp(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MprAdminServerConnect("x", nullptr), ERROR_INVALID_PARAMETER);
    // The list starts with one entry, so finding it empty afterwards proves that the failed call
    // cleared it.
    std::vector<RAS_PORT_0> ports{{nullptr, "x"}};
    EXPECT_EQ(MprAdminPortEnum(nullptr, ports), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(ports.empty());
    std::string name;
    ASSERT_TRUE(GetComputerNameA(name));
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), MAX_COMPUTERNAME_LENGTH);
    // The name has to be the short host name, without its domain part.
    EXPECT_EQ(name.find('.'), std::string::npos);
}
