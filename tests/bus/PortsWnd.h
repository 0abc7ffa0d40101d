// The notify window of several ports: each port event runs the completion pass of its port (no test
// framework here: the bus benchmarks use it too).
#pragma once

#include <vector>

#include "bus/core/LCPTPIPPort.h"
#include "platform/Window.h"

namespace bustest {

class PortsWnd : public CWnd {
public:
    explicit PortsWnd(UINT message) : m_message(message) { CreateHandle(); }
    ~PortsWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != m_message)
            return CWnd::WindowProc(message, wParam, lParam);
        for (LCPTPIPPort* p : ports)
            if (p->GetNumber() == static_cast<DWORD>(wParam >> 8))
                p->ProcessCompletion(static_cast<DWORD>(wParam & 0xFF));
        return 0;
    }
    std::vector<LCPTPIPPort*> ports;

private:
    UINT m_message;
};

}  // namespace bustest
