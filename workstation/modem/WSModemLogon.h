// The account the incoming links log on with to clear the dial-in ports. The password is wiped
// from memory when the holder goes or is cleared, and is never logged, shown or archived.
#pragma once

#include <string>

class WSModemLogon {
public:
    WSModemLogon() = default;
    WSModemLogon(const WSModemLogon& other) = default;
    WSModemLogon& operator=(const WSModemLogon& other);
    ~WSModemLogon() { Clear(); }

    // Overwrites both texts before they are freed.
    void Clear();

    std::string m_strName;
    std::string m_strPassword;
};

// Overwrites the bytes of the text, then empties it.
void WSWipeText(std::string& text);
