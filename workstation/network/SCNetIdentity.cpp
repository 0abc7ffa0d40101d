/*
 * Cleans and cuts station texts before they are stored, so the priority number is scanned from the
 * cleaned text.
 */
#include "workstation/network/SCNetIdentity.h"

#include <cstdio>

#include "platform/Cp1251.h"

std::string SCNetIdentity::Sanitize(const char* text, size_t max)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p && out.size() < max; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != 0x7F)
            out += static_cast<char>(c);
    }
    return out;
}

void SCNetIdentity::Set(const char* name, const char* priority)
{
    m_strName = Sanitize(name, kMaxName);
    m_strPriority = Sanitize(priority, 10);
    unsigned value = 255;
    if (std::sscanf(m_strPriority.c_str(), "%u", &value) != 1)
        value = 255;
    // The cast keeps the low byte: "300" is stored as 44, while m_strPriority keeps the text
    // "300".
    m_nPriority = static_cast<BYTE>(value);
}

bool SCNetIdentity::IsNamed(const char* name) const
{
    // A null name matches nothing.
    return name && Cp1251EqualNoCase(m_strName, name);
}
