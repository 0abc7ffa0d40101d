// An array of window handles.
#pragma once

#include "foundation/LCCollectCSE.h"
#include "platform/WinTypes.h"

class LCAHWND : public LCCollectCSET<HWND> {
public:
    using LCCollectCSET<HWND>::LCCollectCSET;
    void ReportError(LCErrRecord& rec) override;
};
