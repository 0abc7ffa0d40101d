// An outgoing modem link: keeps a dial-up connection of its phonebook entry up, dialling again on
// its check whenever the connection has gone.
#pragma once

#include <atomic>

#include "platform/DialUp.h"
#include "workstation/modem/WSModemConn.h"

class WSOutcoming : public WSModemConn {
public:
    WSOutcoming() = default;
    // A dial in progress is hung up and its worker joined.
    ~WSOutcoming() override;

    void Start() override;
    void Restart() override;
    void Check() override;

    // The handle of the first current connection of the entry, null when none; unchanged when the
    // connections cannot be listed.
    void FindConnection();
    HRASCONN GetConnection() const { return m_hConn.load(); }

    // How long a hang-up is waited for before the dial goes ahead anyway.
    static constexpr std::chrono::milliseconds kHangUpLimit{30000};
    static constexpr std::chrono::milliseconds kStatusPoll{50};

private:
    void DialWorker();
    // Hangs up and waits (bounded) until the handle is gone.
    void HangUpAndWait(HRASCONN handle);
    void StartDialWorker();

    std::atomic<HRASCONN> m_hConn{nullptr};
    std::atomic<HRASCONN> m_hDialing{nullptr};  // the handle of the dial in progress
};
