// Collections of constant-size elements and the thin typed classes over them: the template
// LCCollectCSET<T>, the typed arrays and the pointer array LCAPtr.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/LCCollect.h"

class LCCollectCSE : public LCCollect {
public:
    // elemSize: bytes per element (0 is taken as 1).
    explicit LCCollectCSE(DWORD elemSize, BOOL bShow = FALSE, BOOL bThrow = FALSE);
    LCCollectCSE(const LCCollectCSE& src);
    // Leaves ring mode and deletes every element through this class's (empty) hooks.
    ~LCCollectCSE() override;

    DWORD GetGroupSize(DWORD first, DWORD count) const override;
    DWORD GetMaxCount() const override;
    // Copies the source group's bytes over the target and repeats them over the rest of it.
    bool CopyGroup(DWORD src, DWORD dst, DWORD srcCount, DWORD dstCount) override;
    // Also rejects a count that does not match the loaded bytes.
    void PackLoad(LCPacker& packer) override;
    void ReportError(LCErrRecord& rec) override;

    using LCCollect::AddElem;
    using LCCollect::InsElem;
    using LCCollect::RepElem;
    // The same operations with this collection's element size.
    bool InsElem(DWORD index, const void* tmpl, DWORD count = 1) { return LCCollect::InsElem(index, tmpl, m_dwElemSize, count); }
    bool AddElem(const void* tmpl, DWORD count = 1) { return LCCollect::InsElem(m_dwCount, tmpl, m_dwElemSize, count); }
    bool RepElem(DWORD index, const void* tmpl, DWORD count = 1) { return LCCollect::RepElem(index, tmpl, m_dwElemSize, count); }

    DWORD GetConstElemSize() const { return m_dwElemSize; }

protected:
    DWORD GetFixedElemSize() const override;

    DWORD m_dwElemSize;
};

// Constant-size collection of T, copied as bytes.
template <class T>
class LCCollectCSET : public LCCollectCSE {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

public:
    explicit LCCollectCSET(BOOL bShow = FALSE, BOOL bThrow = FALSE) : LCCollectCSE(sizeof(T), bShow, bThrow) {}
    LCCollectCSET(const LCCollectCSET& src) = default;

    void ReportError(LCErrRecord& rec) override
    {
        rec.m_pszHandlerClass = "LCCollectCSET<TYPE_DATA>";
        rec.Show();
    }

    using LCCollectCSE::AddElem;
    using LCCollectCSE::InsElem;
    using LCCollectCSE::RepElem;
    bool AddElem(const T& value, DWORD count = 1) { return LCCollectCSE::InsElem(m_dwCount, &value, count); }
    bool InsElem(DWORD index, const T& value, DWORD count = 1) { return LCCollectCSE::InsElem(index, &value, count); }
    bool RepElem(DWORD index, const T& value, DWORD count = 1) { return LCCollectCSE::RepElem(index, &value, count); }

    // Element at a logical index; an index not below the count throws LCBoundException.
    T& operator[](DWORD index) const { return *static_cast<T*>(GetElemAddress(index)); }
    T& GetAt(DWORD index) const { return (*this)[index]; }
};

class LCADWORD : public LCCollectCSET<DWORD> {
public:
    using LCCollectCSET<DWORD>::LCCollectCSET;
    void ReportError(LCErrRecord& rec) override;
};

class LCAColor : public LCADWORD {
public:
    using LCADWORD::LCADWORD;
    void ReportError(LCErrRecord& rec) override;
};

class LCAint : public LCCollectCSET<int32_t> {
public:
    using LCCollectCSET<int32_t>::LCCollectCSET;
    void ReportError(LCErrRecord& rec) override;
};

class LCAU64 : public LCCollectCSET<uint64_t> {
public:
    using LCCollectCSET<uint64_t>::LCCollectCSET;
    void ReportError(LCErrRecord& rec) override;
};

class LCAbool : public LCCollectCSET<bool> {
public:
    using LCCollectCSET<bool>::LCCollectCSET;
    void ReportError(LCErrRecord& rec) override;
    // Loaded bytes other than 0 and 1 are read as true.
    void PackLoad(LCPacker& packer) override;
};

// Array of pointers it does not own; a derived list that owns them deletes them in OnElemDeleted
// and releases them in its own destructor.
class LCAPtr : public LCCollectCSE {
public:
    explicit LCAPtr(BOOL bShow = FALSE, BOOL bThrow = FALSE) : LCCollectCSE(sizeof(void*), bShow, bThrow) {}
    LCAPtr(const LCAPtr& src) = default;

    void ReportError(LCErrRecord& rec) override;

    // Appends one element holding the pointer.
    bool AddElem(void* p) { return LCCollectCSE::InsElem(m_dwCount, &p, 1); }
    // Logical index of the first element equal to the pointer, in ring order, or 0xFFFFFFFF.
    DWORD FindElem(const void* p) const;

    void* operator[](DWORD index) const { return *static_cast<void**>(GetElemAddress(index)); }
    void* GetAt(DWORD index) const { return (*this)[index]; }
};
