// A list of connection objects that owns them: removing an element deletes its object.
#pragma once

#include "foundation/LCCollectCSE.h"

template <class T>
class SCOwningList : public LCAPtr {
public:
    SCOwningList() = default;
    SCOwningList(const SCOwningList&) = delete;
    ~SCOwningList() override
    {
        if (GetCount())
            DelElem(0, GetCount());
    }

    T* GetAt(DWORD index) const { return static_cast<T*>(LCAPtr::GetAt(index)); }

protected:
    void OnElemDeleted(void* elem, DWORD) override { delete *static_cast<T**>(elem); }
};
