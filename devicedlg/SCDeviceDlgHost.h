// What a device dialog needs of the main frame, which implements this interface: the segment lookup
// and records of the segment list, the archive queue, the rights check and the application's dialog
// font. A dialog without a host has no main frame: it selects no channel and logs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class LCPTPIPDevice;
class QFont;

// The binding of a device dialog to one channel of a segment (the frame's message record).
struct SCDevSegmentRecord {
    HWND owner = nullptr;
    LCPTPIPDevice* device = nullptr;
    LONG kind = -1;   // 0 device, 1 input, 2 output
    LONG index = -1;  // channel index
    LONG state = -1;
    LONG object = -1;  // scheme object index = segment index
    int64_t time = 0;
    std::string source;
    std::string message;
};

class SCDeviceDlgHost {
public:
    // The archive's event kind of an operator adjustment.
    static constexpr DWORD kAdjustmentEvent = 9;
    static constexpr DWORD kDeviceRight = 3;

    virtual ~SCDeviceDlgHost() = default;

    // Indexes of every segment bound to this channel (same device serial number and type name, same
    // channel kind and index), in segment order.
    virtual std::vector<DWORD> FindChannelSegments(const LCPTPIPDevice* device, LONG kind, LONG index) = 0;
    // Fills the record from segment i; -1 when the segment cannot give a state (the record is still
    // filled as far as it goes), otherwise the state index.
    virtual LONG FillSegmentRecord(DWORD segment, SCDevSegmentRecord& record) = 0;
    // Queues an archive event of the kind made from the record; the frame adds the operator's name.
    virtual void PostArchiveEvent(const SCDevSegmentRecord& record, DWORD kind) = 0;
    // The application's rights check of the current user (a refusal shows the access-denied dialog).
    virtual bool CheckRight(DWORD right) = 0;
    // The application font of the device dialogs; null for the template's own.
    virtual const QFont* GetDialogFont() = 0;
    // Seconds since 1970 (UTC).
    virtual int64_t Now() = 0;
    // True while the application's active scheme view exists and is being panned or zoomed: the
    // dialogs' graphs then repaint at once rather than wait behind the view's drawing.
    virtual bool IsSchemeViewPanningOrZooming() { return false; }
};
