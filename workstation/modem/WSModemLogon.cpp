#include "workstation/modem/WSModemLogon.h"

WSModemLogon& WSModemLogon::operator=(const WSModemLogon& other)
{
    if (this != &other) {
        Clear();
        m_strName = other.m_strName;
        m_strPassword = other.m_strPassword;
    }
    return *this;
}

void WSModemLogon::Clear()
{
    WSWipeText(m_strName);
    WSWipeText(m_strPassword);
}

void WSWipeText(std::string& text)
{
    // Through a volatile pointer, so that the stores are not dropped as dead.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}
