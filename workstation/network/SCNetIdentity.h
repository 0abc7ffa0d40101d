// A station's identity on the station link: its name and its control priority (the lower number
// wins a handover).
#pragma once

#include <string>

#include "platform/WinTypes.h"

class SCNetIdentity {
public:
    // Longest name kept; a peer's longer name is cut so that it cannot flood the archive or a window.
    static constexpr size_t kMaxName = 64;

    SCNetIdentity() = default;
    SCNetIdentity(const char* name, const char* priority) { Set(name, priority); }

    // Stores both texts (control bytes dropped, the name cut to kMaxName, the priority text to 10
    // bytes) and the priority as the text scanned with "%u", truncated to a byte (255 when the text
    // holds no number).
    void Set(const char* name, const char* priority);
    void Clear() { *this = SCNetIdentity(); }

    bool HasName() const { return !m_strName.empty(); }
    // Station names are compared without regard to letter case, Cyrillic letters included.
    bool IsNamed(const char* name) const;

    // Texts of outside origin made fit to show and archive: control bytes dropped, cut to max bytes.
    static std::string Sanitize(const char* text, size_t max);

    std::string m_strName;
    BYTE m_nPriority = 255;
    std::string m_strPriority = "255";
};
