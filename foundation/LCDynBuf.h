// Growable array of fixed-size elements copied by value, with insert and delete hooks.
#pragma once

#include "platform/WinTypes.h"

class LCDynBuf {
public:
    // elemSize: bytes per element; step: grow step in elements (0 is taken as 1 for both).
    LCDynBuf(DWORD elemSize, DWORD step);
    virtual ~LCDynBuf();
    LCDynBuf(const LCDynBuf&) = delete;
    LCDynBuf& operator=(const LCDynBuf&) = delete;

    // Reserves (or trims to) n elements rounded up to the step; elements beyond the new capacity are
    // removed through the delete hook first. n = 0 is DelAll.
    void SetCapacity(DWORD n);
    // Calls the delete hook for every element from the first to the last and frees the data.
    void DelAll();
    // Removes up to count elements from the index (count 0 only trims the capacity).
    void DelElem(DWORD index, DWORD count = 1);
    // Inserts a copy of the value before the element at the index (an index at or past the count
    // appends). A null value inserts a zero-filled element.
    void InsElem(const void* value, DWORD index);
    // Appends zero-filled elements or deletes the surplus from the end.
    void SetCount(DWORD n);

    void* GetElem(DWORD index) const;
    BYTE* GetData() const { return m_pData; }
    DWORD GetCount() const { return m_dwCount; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetElemSize() const { return m_dwElemSize; }
    DWORD GetStep() const { return m_dwStep; }

protected:
    // value: the inserted value as the caller gave it (the new element itself when the caller gave
    // none, or when the value lay inside this array).
    virtual void OnInsElem(const void* value, DWORD index);
    // elem: the element in the array, before the later elements move down.
    virtual void OnDelElem(void* elem, DWORD index);

private:
    void Realloc(DWORD elems);
    void Shrink(DWORD elems);
    BYTE* Slot(DWORD index) const { return m_pData + static_cast<size_t>(index) * m_dwElemSize; }

    DWORD m_dwElemSize;
    DWORD m_dwCapacity = 0;
    DWORD m_dwCount = 0;
    BYTE* m_pData = nullptr;
    DWORD m_dwStep;
};

// Array of 32-bit values (line offsets of text files).
class LCArrayDWORD : public LCDynBuf {
public:
    // step: grow step in elements; 0 means 10.
    explicit LCArrayDWORD(DWORD step = 10) : LCDynBuf(sizeof(DWORD), step ? step : 10) {}

    LCArrayDWORD& AddElem(DWORD value)
    {
        InsElem(&value, GetCount());
        return *this;
    }
    DWORD& operator[](DWORD index) const { return *static_cast<DWORD*>(GetElem(index)); }
    DWORD GetAt(DWORD index) const { return (*this)[index]; }
};
