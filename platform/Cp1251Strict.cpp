#include "platform/Cp1251Strict.h"

#include "platform/Cp1251.h"

bool Utf8ToCp1251Strict(std::string_view utf8, std::string& out)
{
    out.clear();
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        const size_t len = Utf8DecodeOne(utf8, i, cp);
        const int c = len ? Cp1251FromCodePoint(cp) : -1;
        // 0x98 has no character in CP1251; the table keeps it only so that every byte converts back.
        if (c <= 0 || c == 0x98)
            return false;
        text += static_cast<char>(c);
        i += len;
    }
    out = std::move(text);
    return true;
}
