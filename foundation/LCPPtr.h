// Growable array of pointers whose derived classes decide ownership through the add and delete hooks.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

// Allocator of the pointer arrays and dynamic buffers: realloc semantics. Tests replace it to make
// growth fail; nullptr restores the C run-time heap. Returns the previous function.
using LCPPtrReallocFn = void* (*)(void* p, size_t n);
LCPPtrReallocFn LCPPtrSetReallocHook(LCPPtrReallocFn fn);
// Reallocates through the current allocator.
void* LCPPtrRealloc(void* p, size_t n);

class LCPPtr {
public:
    // step: grow step in slots (0 is taken as 1).
    explicit LCPPtr(DWORD step = 10);
    virtual ~LCPPtr();
    LCPPtr(const LCPPtr&) = delete;
    LCPPtr& operator=(const LCPPtr&) = delete;

    // Reserves (or trims to) n slots rounded up to the step; pointers beyond the new capacity are
    // removed through the delete hook first. n = 0 is DelAll.
    void SetCapacity(DWORD n);
    // Calls the delete hook for every pointer from the last to the first and frees the array.
    void DelAll();
    // Removes up to count pointers from the index (count 0 only trims the capacity).
    void DelElem(DWORD index, DWORD count = 1);
    // Appends a pointer and calls the add hook with its index.
    LCPPtr& AddElem(void* p);
    // Removes the first element equal to the pointer, when there is one.
    LCPPtr& DelPtr(void* p);
    // Index of the first element equal to the pointer, or 0xFFFFFFFF.
    DWORD FindPtr(const void* p) const;

    void* GetElem(DWORD index) const;
    void* operator[](DWORD index) const { return GetElem(index); }
    DWORD GetCount() const { return m_dwCount; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetStep() const { return m_dwStep; }

protected:
    virtual void OnAddElem(void* p, DWORD index);
    virtual void OnDelElem(void* p, DWORD index);

private:
    void Realloc(DWORD slots);
    void Shrink(DWORD slots);

    DWORD m_dwCapacity = 0;
    DWORD m_dwCount = 0;
    void** m_ppItems = nullptr;
    DWORD m_dwStep;
};
