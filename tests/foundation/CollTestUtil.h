// Helpers of the collection tests: byte lists and exception checks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Object.h"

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
