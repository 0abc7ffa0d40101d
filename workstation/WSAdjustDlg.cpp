/*
 * Keeps the one process-wide factory for the adjustment dialog, empty until the setter replaces
 * it.
 */
#include "workstation/WSAdjustDlg.h"

namespace {
WSAdjustDlgFactory& Factory()
{
    static WSAdjustDlgFactory factory;
    return factory;
}
}  // namespace

void WSSetAdjustDlgFactory(WSAdjustDlgFactory factory)
{
    Factory() = std::move(factory);
}

const WSAdjustDlgFactory& WSGetAdjustDlgFactory()
{
    return Factory();
}
