// What the archive dialogs take from the application: the archive, the rights object, the rights
// check with its access-denied dialog, the segments for the filter, the caption of the filter's
// messages and the printout viewer. The application fills it before the first archive command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class SCArch;
class SCRAS;

// One segment as the filter lists it.
struct PCFilterSegment {
    std::string name;
    std::string deviceType;
    std::string net;     // remote station, empty for a local segment
    DWORD serial = 0;    // device serial number
    DWORD port = 0;      // port number of the device, 0 without one
};

struct PCArchContext {
    SCArch* pArch = nullptr;
    // Current-user notices close the dialogs when right 6 goes; may be null.
    SCRAS* pRights = nullptr;
    // The application's rights check (shows the access-denied dialog on a refusal). Empty: the
    // rights object is asked directly, and no rights object grants nothing.
    std::function<bool(int right)> checkRight;
    // The silent check of the current user's right (no dialog). Empty: the rights object's.
    std::function<bool(int right)> hasRight;
    std::vector<PCFilterSegment> segments;
    std::string strTitle = "Тесморин-М КСБ";
    // The printout viewer: program and leading arguments; the file's path is appended. Empty: the
    // system's text viewer found on PATH.
    std::vector<std::string> viewer;
};

// The context of this run.
PCArchContext& PCGetArchContext();
// Before the archive shuts down: a running filter query is interrupted and waited for, and the
// dialogs let go of the archive (they show nothing new afterwards).
void PCArchReleaseArchive();

// The rights check through the context.
bool PCArchCheckRight(int right);
// Whether the current user holds the right, asked silently (no access-denied dialog).
bool PCArchHasRight(int right);

constexpr int PC_RIGHT_VIEW_ARCHIVE = 6;
constexpr int PC_RIGHT_PRINT_ARCHIVE = 7;
