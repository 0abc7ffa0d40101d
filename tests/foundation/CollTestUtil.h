// Helpers of the collection tests: a root packer over a byte vector and exception checks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCPacker.h"
#include "platform/Format.h"
#include "platform/Object.h"

// Root packer whose sink is a byte vector; loading past its end raises the size error.
class VecPacker : public LCPacker {
public:
    VecPacker() = default;
    explicit VecPacker(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    std::vector<BYTE> m_bytes;
    size_t m_pos = 0;

protected:
    void OnSaveBlock(const void* data, DWORD n) override
    {
        if (GetFlags() & LCPACKER_CLOSING)
            return;
        const BYTE* p = static_cast<const BYTE*>(data);
        if (p)
            m_bytes.insert(m_bytes.end(), p, p + n);
        else
            m_bytes.insert(m_bytes.end(), n, 0);
    }
    void OnLoadBlock(void* data, DWORD n) override
    {
        if (GetFlags() & LCPACKER_CLOSING)
            return;
        if (n > m_bytes.size() - m_pos)
            RaiseError(StrFormat("short buffer at %zu", m_pos), 0);
        if (data)
            std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
    }
};

inline std::vector<BYTE> Bytes(std::initializer_list<unsigned> v)
{
    return std::vector<BYTE>(v.begin(), v.end());
}

// Runs op and tells which exception class it threw by pointer ("" when none); deletes the object.
template <class Op>
std::string ThrownClass(Op&& op)
{
    try {
        op();
    } catch (CException* e) {
        std::string name = e->GetRuntimeClass()->m_lpszClassName;
        e->Delete();
        return name;
    }
    return "";
}
