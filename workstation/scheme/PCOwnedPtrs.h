// A pointer array that owns what it holds: an element removed from it, or left in it when it goes,
// is deleted.
#pragma once

#include "foundation/LCCollectCSE.h"

template <class T>
class PCOwnedPtrs : public LCAPtr {
public:
    PCOwnedPtrs() = default;
    PCOwnedPtrs(const PCOwnedPtrs&) = delete;
    PCOwnedPtrs& operator=(const PCOwnedPtrs&) = delete;
    ~PCOwnedPtrs() override { DeleteAllForDestruction(); }

    T* Get(DWORD index) const { return static_cast<T*>(GetAt(index)); }

    void OnElemDeleted(void* elem, DWORD) override { delete *static_cast<T**>(elem); }
};
