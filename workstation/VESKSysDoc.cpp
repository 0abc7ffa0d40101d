#include "workstation/VESKSysDoc.h"

IMPLEMENT_DYNAMIC(CChildFrame, CMDIChildWnd)
