// Helpers of the table engine tests: packing to bytes, loading from bytes, catching table exceptions.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCDBTable.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"

using Bytes = std::vector<BYTE>;

// These exceptions are released through their own Delete() and not with the delete operator, so
// the default deleter of unique_ptr would be wrong here.
struct ExcDeleter {
    void operator()(CException* e) const
    {
        if (e)
            e->Delete();
    }
};
using DBExc = std::unique_ptr<LCDBTableException, ExcDeleter>;
using PackExc = std::unique_ptr<LCPackerException, ExcDeleter>;

// Runs f and returns the table exception it throws (null when it throws none).
template <class F>
DBExc CatchDB(F&& f)
{
    // Only table exceptions are caught. One of another class goes on to the caller, so it cannot
    // be mistaken for the expected error.
    try {
        f();
    } catch (LCDBTableException* e) {
        return DBExc(e);
    }
    return nullptr;
}

template <class F>
PackExc CatchPack(F&& f)
{
    try {
        f();
    } catch (LCPackerException* e) {
        return PackExc(e);
    }
    return nullptr;
}

template <class T>
Bytes PackToBytes(T& obj)
{
    LCMem mem(FALSE, TRUE);
    {
        // The packer is completed and destroyed before the buffer is read, so nothing is still
        // pending when the bytes are copied out.
        LCPackerMem packer(&mem);
        obj.PackSave(packer);
        packer.Complete();
    }
    const BYTE* p = mem.GetBuffer();
    return Bytes(p, p + mem.GetSize());
}

template <class T>
void LoadFromBytes(T& obj, const Bytes& bytes)
{
    LCMem mem(FALSE, TRUE);
    mem.SetSize(static_cast<DWORD>(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(mem.GetBuffer(), bytes.data(), bytes.size());
    LCPackerMem packer(&mem);
    obj.PackLoad(packer);
    packer.Complete();
}

inline Bytes CellBytes(LCDBTable& t, DWORD cell)
{
    // Returns a copy, so later changes to the table do not alter bytes already taken.
    const BYTE* p = t.GetCellTotalData(cell);
    return Bytes(p, p + t.GetCellTotalSize(cell));
}

inline Bytes B(std::initializer_list<int> v)
{
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<BYTE>(x));
    return out;
}

// memcpy works at unaligned positions and uses the machine's byte order. The caller must make sure
// that pos + 4 does not pass the end.
inline void PutU32(Bytes& b, size_t pos, DWORD v) { std::memcpy(b.data() + pos, &v, 4); }
inline DWORD GetU32(const Bytes& b, size_t pos)
{
    DWORD v;
    std::memcpy(&v, b.data() + pos, 4);
    return v;
}

// A bytes string with its NUL.
inline Bytes SZ(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }
