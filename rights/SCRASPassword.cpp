#include "rights/SCRASPassword.h"

#include <cstring>
#include <memory>

#include <crypt.h>

namespace {

// crypt's work area, wiped when it goes: it held the password.
struct CryptArea {
    CryptArea() { std::memset(&data, 0, sizeof data); }
    ~CryptArea() { explicit_bzero(&data, sizeof data); }
    crypt_data data;
};

constexpr std::string_view kPrefix = "$y$";
constexpr size_t kHashChars = 43;  // 32 bytes in crypt's base-64

bool IsCryptBase64(char c)
{
    return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of the run of base-64 characters at pos.
size_t Base64Run(std::string_view s, size_t pos)
{
    size_t n = 0;
    while (pos + n < s.size() && IsCryptBase64(s[pos + n]))
        ++n;
    return n;
}

}  // namespace

bool SCRASEqualConstantTime(std::string_view a, std::string_view b)
{
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff = static_cast<unsigned char>(diff | (x ^ y));
    }
    // Keeps the compiler from ending the loop early.
    volatile unsigned char result = diff;
    return result == 0;
}

bool SCRASIsPasswordHash(std::string_view s)
{
    if (s.substr(0, kPrefix.size()) != kPrefix)
        return false;
    size_t pos = kPrefix.size();
    const size_t params = Base64Run(s, pos);
    pos += params;
    if (params == 0 || pos >= s.size() || s[pos] != '$')
        return false;
    ++pos;
    const size_t salt = Base64Run(s, pos);
    pos += salt;
    if (salt == 0 || pos >= s.size() || s[pos] != '$')
        return false;
    ++pos;
    return Base64Run(s, pos) == kHashChars && pos + kHashChars == s.size();
}

bool SCRASHashPassword(std::string_view password, std::string& hash)
{
    hash.clear();
    const std::string phrase(password);
    if (phrase.size() != std::strlen(phrase.c_str()))
        return false;
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Null random bytes: the library takes them from the operating system.
    if (!crypt_gensalt_rn(kPrefix.data(), 0, nullptr, 0, setting, sizeof setting))
        return false;
    auto area = std::make_unique<CryptArea>();
    const char* out = crypt_r(phrase.c_str(), setting, &area->data);
    if (!out || !SCRASIsPasswordHash(out))
        return false;
    hash = out;
    return true;
}

bool SCRASPasswordMatches(std::string_view stored, std::string_view typed)
{
    if (!SCRASIsPasswordHash(stored))
        return SCRASEqualConstantTime(stored, typed);
    const std::string phrase(typed);
    const std::string setting(stored);
    if (phrase.size() != std::strlen(phrase.c_str()))
        return false;
    auto area = std::make_unique<CryptArea>();
    const char* out = crypt_r(phrase.c_str(), setting.c_str(), &area->data);
    // A failed hash gives a short failure token ("*0", "*1"), never equal to a stored hash.
    return out && SCRASEqualConstantTime(out, stored);
}
