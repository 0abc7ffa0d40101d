// The rows that describe a device command class: its display name, the channels its channel
// setter serves and its frames (function code, request argument after construction, whether the
// reply code is checked, whether the argument follows the channel, which result fields take the
// reply's value bytes). The command templates (SCPTPIPDeviceCmd.h) build a class from one row.
#pragma once

#include <initializer_list>

#include "platform/WinTypes.h"

enum : BYTE {
    FrameCheck = 0x1,      // reply byte 2 must be the request code + 0x10
    FramePerChanel = 0x2,  // argument = parameter of channel 0 + channel
};

struct SCPTPIPFrameRow {
    BYTE code;
    DWORD argument;
    BYTE flags = 0;
    signed char field = -1;  // first result field of a read; -1 none
    BYTE width = 1;          // value bytes (reply bytes 4..) going into consecutive fields, 1..3
};

struct SCPTPIPCmdRow {
    static constexpr DWORD kMaxFrames = 8;

    constexpr SCPTPIPCmdRow(const char* n, LONG ch, std::initializer_list<SCPTPIPFrameRow> f, DWORD reply = 8)
        : name(n), chanels(ch), replyLength(reply)
    {
        for (const SCPTPIPFrameRow& row : f) {
            if (frameCount < kMaxFrames)
                frames[frameCount] = row;
            ++frameCount;
        }
    }

    // Number of result fields: one past the highest field a frame fills.
    constexpr DWORD FieldCount() const
    {
        DWORD n = 0;
        for (DWORD i = 0; i < frameCount && i < kMaxFrames; ++i)
            if (frames[i].field >= 0 && static_cast<DWORD>(frames[i].field) + frames[i].width > n)
                n = static_cast<DWORD>(frames[i].field) + frames[i].width;
        return n;
    }
    constexpr bool WidthsValid() const
    {
        for (DWORD i = 0; i < frameCount && i < kMaxFrames; ++i)
            if (frames[i].width < 1 || frames[i].width > 3)
                return false;
        return true;
    }

    const char* name;  // display name (GetName)
    LONG chanels;      // channels 0..chanels-1 served by SetChanel; 0: the class has no setter
    DWORD replyLength;
    DWORD frameCount = 0;
    SCPTPIPFrameRow frames[kMaxFrames] = {};
};
