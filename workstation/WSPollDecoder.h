// Turns the frames of a completed state poll into channel states and operator events, by the
// device's type (CRC frames) or by the two-bit pairs of the byte-sum frames. It only reads the
// frames and the device's decoding memory; what a state or an event does is the sink's business.
#pragma once

#include "platform/WinTypes.h"

class LCPTPIPCommand;
class LCPTPIPDevice;
class LCPTPIPPacket;

class WSPollSink {
public:
    virtual ~WSPollSink() = default;
    // Only channels the device has are given.
    virtual void SetState(DWORD kind, DWORD index, DWORD state) = 0;
    // An event of an input: the archived word (null: none) and whether its scheme object is
    // highlighted.
    virtual void InputEvent(DWORD input, const char* word, bool highlight) = 0;
};

class WSPollDecoder {
public:
    // Decoding memory of the vibration detectors: activity nibbles, tuning flags, unit flags.
    static constexpr DWORD kTuneBit = 16;
    static constexpr DWORD kUnitBit = 24;

    // Every frame of a poll that completed with code 0, by the checksum kind of its current frame.
    static void Decode(LCPTPIPCommand& command, WSPollSink& sink);
    // One CRC-8 frame of the device.
    static void DecodeCrcFrame(LCPTPIPDevice& device, const LCPTPIPPacket& q, const LCPTPIPPacket& r, WSPollSink& sink);
    // One byte-sum frame of the device.
    static void DecodePairFrame(LCPTPIPDevice& device, const LCPTPIPPacket& q, const LCPTPIPPacket& r, WSPollSink& sink);
};
