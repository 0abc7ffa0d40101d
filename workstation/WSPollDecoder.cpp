/*
 * Translates poll replies into state numbers and input events for a sink. Decode takes the
 * protocol from one frame and sends each frame of the command either to DecodeCrcFrame, which
 * picks a row of kRows by the device's type name and runs its decoder, or to DecodePairFrame,
 * which compares two-bit pairs of request and reply. The row decoders reach the reply, the device
 * and the sink through Ctx. Some of them keep bits in the device's m_dwDecodeState between polls,
 * so that an event is raised on a change and not at each poll.
 */
#include "workstation/WSPollDecoder.h"

#include <iterator>
#include <string>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPacket.h"

namespace {

constexpr DWORD kDev = LCPTPIPDevice::KindDevice;
constexpr DWORD kIn = LCPTPIPDevice::KindInput;

// A reply seen through its length: a byte beyond it reads as absent.
class Reply {
public:
    explicit Reply(const LCPTPIPPacket& r) : m_r(r), m_n(r.GetLength()) {}
    bool Has(DWORD n) const { return n < m_n; }
    BYTE operator[](DWORD n) const { return Has(n) ? m_r[n] : 0; }
    // Data bytes end before the checksum byte.
    DWORD DataEnd() const { return m_n > 0 ? m_n - 1 : 0; }

private:
    // Held by reference, so the packet must outlive this view.
    const LCPTPIPPacket& m_r;
    DWORD m_n;
};

// What a row decoder works with during one frame. In and Dev drop channels the device does not
// have, which lets decoders name inputs freely and still keep the sink's promise.
struct Ctx {
    LCPTPIPDevice& d;
    const Reply& r;
    WSPollSink& sink;
    DWORD inputs;
    void In(DWORD k, DWORD state) const
    {
        if (k < inputs)
            sink.SetState(kIn, k, state);
    }
    void Dev(DWORD state) const
    {
        if (d.GetChanelCount(kDev) > 0)
            sink.SetState(kDev, 0, state);
    }
};

// The upper 16 bits of the serial number select variants within a type: 0xA1B30007 gives 0xA1B3.
DWORD SubModel(const LCPTPIPDevice& d)
{
    return d.GetSerial() >> 16;
}

// Rows 1, 2, 6, 7: one input and the device from fixed bytes.
void Zebin(const Ctx& c)
{
    c.In(0, c.r[3] & 7 ? 3 : 2);
    c.Dev(c.r[8] & 3 ? 2 : 1);
}

void Detector(const Ctx& c)
{
    c.In(0, c.r[3] & 1 ? 3 : 2);
    // Bit 3 outranks bit 2: with both set (0x0C) the device gets state 4, not 2.
    c.Dev(c.r[3] & 8 ? 4 : c.r[3] & 4 ? 2 : 1);
}

void Ombrex(const Ctx& c)
{
    c.In(0, c.r[8] & 1 ? 4 : c.r[3] & 1 ? 3 : 2);
    c.Dev(c.r[3] & 8 || c.r[5] & 2 ? 4 : c.r[3] & 4 ? 2 : 1);
}

void QX41(const Ctx& c)
{
    c.Dev(c.r[8] & 0x0F ? 2 : 1);
    c.In(0, c.r[8] & 0x20 ? 3 : 2);
}

// Rows 3 and 5: one input per byte from r[3], only bytes before the checksum.
void QX61(const Ctx& c)
{
    static constexpr DWORD kStates[4] = {2, 3, 4, 5};
    // Inputs whose byte is not in the reply keep their previous state. A reply of 7 bytes has its
    // checksum at 6, so only inputs 0 to 2 are set.
    for (DWORD k = 0; k < c.inputs && 3 + k < c.r.DataEnd(); ++k)
        c.In(k, kStates[c.r[3 + k] & 3]);
    c.Dev(1);
}

void QX42(const Ctx& c)
{
    for (DWORD k = 0; k < c.inputs && 3 + k < c.r.DataEnd(); ++k) {
        const BYTE b = c.r[3 + k];
        // Bits 4 and 5 outrank the low bits, but only when exactly one of them is set: 0x11 gives
        // 4, while 0x31 falls through to the low bits and gives 3.
        c.In(k, (b & 0x30) == 0x10 ? 4 : (b & 0x30) == 0x20 ? 5 : b & 3 ? 3 : 2);
    }
    c.Dev(c.r[11] & 0x0F ? 2 : 1);
}

// Row 4: two bytes per detection input, the extra input, the device.
void QX3x(const Ctx& c, bool qx32)
{
    // Code m of b1 & 7; -1 leaves the state (automatic tuning).
    static constexpr int kCode[8] = {2, 3, 6, 3, 3, 7, 8, -1};
    // Both the number of detection inputs and the index of the extra input that follows them.
    const DWORD extra = qx32 ? 4 : 2;
    // Bits 0 to 15 hold one activity nibble per input; the tuning and unit flags lie above, from
    // kTuneBit and kUnitBit. Changes here must leave the other inputs' bits alone.
    DWORD& mem = c.d.m_dwDecodeState;
    for (DWORD k = 0; k < extra && k < c.inputs; ++k) {
        const BYTE b1 = c.r[3 + 2 * k];
        const BYTE b2 = c.r[4 + 2 * k];
        const DWORD n = b2 & 0x0F;
        // Values 1 and 13 in the low nibble of b2 override b1: b1 = 2 with b2 = 0x01 gives 4, not
        // 6.
        const int code = n == 1 ? 4 : n == 13 ? 5 : kCode[b1 & 7];
        const DWORD tune = 1u << (WSPollDecoder::kTuneBit + k);
        if (code >= 0) {
            c.In(k, static_cast<DWORD>(code));
            // Any real state ends the tuning, so that the next one is announced again.
            mem &= ~tune;
        } else if (!(mem & tune)) {
            // The flag limits the event to the first poll of a tuning.
            mem |= tune;
            c.sink.InputEvent(k, "автонастройка", false);
        }
        // The high nibble of b2 is compared with that of the last poll, and only a rise raises an
        // event: 2 then 5 does, 5 then 5 or 3 does not.
        const DWORD a = b2 >> 4;
        const DWORD shift = 4 * k;
        if (a > ((mem >> shift) & 0x0F))
            c.sink.InputEvent(k, nullptr, true);
        // Stored after a fall too, so a later climb from the lower level counts as a rise.
        mem = (mem & ~(0x0Fu << shift)) | (a << shift);
        if (qx32) {
            // The unit bit and the dialogs' type byte tell the same.
            const DWORD unit = 1u << (WSPollDecoder::kUnitBit + k);
            if (b1 & 0x80) {
                mem |= unit;
                c.d.m_btChanelTypes |= static_cast<BYTE>(1u << k);
            } else {
                mem &= ~unit;
                c.d.m_btChanelTypes &= static_cast<BYTE>(~(1u << k));
            }
        }
    }
    if (extra < c.inputs)
        c.In(extra, c.r[11] & 0x40 ? 3 : 2);
    const DWORD sub = SubModel(c.d);
    // For these two variants bit 2 of byte 11 gives state 5 and outranks the low two bits; for the
    // others it is ignored.
    if (sub == 0xA1B3 || sub == 0xA1B5)
        c.Dev(c.r[11] & 4 ? 5 : c.r[11] & 3 ? 2 : 1);
    else
        c.Dev(c.r[11] & 3 ? 2 : 1);
}

void QX31(const Ctx& c) { QX3x(c, false); }
void QX32(const Ctx& c) { QX3x(c, true); }

// The same override by 1 and 13 as in QX3x, but with m reduced to three outcomes: 0 gives 2, 6
// gives 8, and the rest give 3.
DWORD TwoInputState(DWORD n, DWORD m)
{
    if (n == 1)
        return 4;
    if (n == 13)
        return 5;
    return m == 0 ? 2 : m == 6 ? 8 : 3;
}

// Row 8: every other type.
void Other(const Ctx& c)
{
    // Byte 7 serves both inputs, low nibble first: 0xD1 gives input 0 state 4 and input 1 state 5.
    c.In(0, TwoInputState(c.r[7] & 0x0F, c.r[3] & 7));
    c.In(1, TwoInputState(c.r[7] >> 4, c.r[4] & 7));
    c.Dev(c.r[8] & 0x0F ? 2 : 1);
    if (SubModel(c.d) != 0xA1B4)
        return;
    c.In(2, c.r[8] & 0x20 ? 3 : 2);
    // This row uses bit k of the memory for input k, a different layout from QX3x. The loop stops
    // before the last input, and k < 32 keeps the shift within the DWORD.
    DWORD& mem = c.d.m_dwDecodeState;
    // Attention: one event per rising edge; the edge is consumed even when the event is not shown.
    for (DWORD k = 0; k + 1 < c.inputs && k < 32 && 3 + k < c.r.DataEnd(); ++k) {
        const DWORD flag = 1u << k;
        if (c.r[3 + k] & 0x20) {
            if (!(mem & flag)) {
                mem |= flag;
                c.sink.InputEvent(k, "Внимание", true);
            }
        } else {
            // Clearing the flag arms the input for its next rising edge.
            mem &= ~flag;
        }
    }
}

struct Row {
    const char* const* types;  // null-ended; null for the last row
    void (*decode)(const Ctx&);
    // It must lie before the checksum: with 11 here a reply needs at least 13 bytes, with 3 at
    // least 5.
    DWORD lastByte;  // the highest reply byte the row reads at fixed positions
};

const char* const kZebin[] = {"Зебин-МИ", nullptr};
const char* const kDetectors[] = {"Толвек-40", "Сирвел-200", "Сирвел-600", "Кадмор-200", "Кадмор-600", nullptr};
const char* const kQX61[] = {"Тесморин-М QX61", nullptr};
const char* const kQX31[] = {"Тесморин-М QX31", nullptr};
const char* const kQX32[] = {"Тесморин-М QX32", nullptr};
const char* const kQX42[] = {"Тесморин-М QX42", nullptr};
const char* const kOmbrex[] = {"Омбрекс 24-40", "Омбрекс 24-80", "Омбрекс 5.8-20", "Омбрекс 5.8-40", nullptr};
const char* const kQX41[] = {"Тесморин-М QX41", nullptr};

// The row with null types matches whatever reaches it, so it must stay last; a row added after it
// would never be found.
const Row kRows[] = {
    {kZebin, Zebin, 8},  {kDetectors, Detector, 3}, {kQX61, QX61, 3},   {kQX31, QX31, 11}, {kQX32, QX32, 11},
    {kQX42, QX42, 11},   {kOmbrex, Ombrex, 8},      {kQX41, QX41, 8},   {nullptr, Other, 8},
};

const Row& FindRow(const std::string& type)
{
    for (const Row& row : kRows) {
        if (!row.types)
            return row;
        // Names must match exactly; a type that differs in one character is decoded by Other.
        for (const char* const* t = row.types; *t; ++t)
            if (type == *t)
                return row;
    }
    return kRows[std::size(kRows) - 1];
}

}  // namespace

void WSPollDecoder::DecodeCrcFrame(LCPTPIPDevice& device, const LCPTPIPPacket& q, const LCPTPIPPacket& r, WSPollSink& sink)
{
    const Reply reply(r);
    if (q.GetLength() < 3 || !reply.Has(2))
        return;
    // This exchange concerns the device channel alone and leaves the inputs untouched.
    if (q[2] == 0xE5) {
        if (reply[2] == 0xF5 && reply[0] == 0 && device.GetChanelCount(kDev) > 0)
            sink.SetState(kDev, 0, 6);
        return;
    }
    if (q[2] != 0x8C || reply[2] != 0x9C)
        return;
    const Row& row = FindRow(device.GetTypeName());
    // A reply too short for the row's bytes before its checksum is not decoded.
    if (row.lastByte >= reply.DataEnd())
        return;
    row.decode(Ctx{device, reply, sink, device.GetChanelCount(kIn)});
}

void WSPollDecoder::DecodePairFrame(LCPTPIPDevice& device, const LCPTPIPPacket& q, const LCPTPIPPacket& r, WSPollSink& sink)
{
    // Checked first because the packets are indexed directly here, without the Reply guard.
    if (q.GetLength() < 7 || r.GetLength() < 7 || q[2] != 0x8C)
        return;
    if (r[2] == 0x9C || r[2] == 0x9D) {
        if (device.GetChanelCount(kDev) > 0)
            sink.SetState(kDev, 0, r[2] == 0x9C ? 1 : 2);
    } else {
        return;
    }
    const DWORD sent = q.GetValue();
    const DWORD got = r.GetValue();
    const DWORD inputs = device.GetChanelCount(kIn);
    // A 32-bit value holds 16 pairs, so inputs from 16 on get no state here.
    for (DWORD k = 0; k < inputs && k < 16; ++k) {
        // The state follows from what was sent together with what came back. Sent 0x01 and got
        // 0x09: input 0 has pairs 1 and 1, state 3; input 1 has 0 and 2, state 4. Combinations not
        // listed leave the input as it was.
        const DWORD s = (sent >> (2 * k)) & 3;
        const DWORD d = (got >> (2 * k)) & 3;
        DWORD state = 0;
        if (s == 1 && d == 0)
            state = 2;
        else if (s == 1 && d == 1)
            state = 3;
        else if (s == 0 && d == 2)
            state = 4;
        else if (s == 0 && d == 3)
            state = 5;
        else
            continue;
        sink.SetState(kIn, k, state);
    }
}

void WSPollDecoder::Decode(LCPTPIPCommand& command, WSPollSink& sink)
{
    LCPTPIPDevice* device = command.GetDevice();
    if (!device || command.GetFrameCount() == 0)
        return;
    // This one frame settles the protocol for the whole command; the others are not asked for
    // theirs.
    const LCPTPIPFrame* current = command.GetCurrentFrame() ? command.GetCurrentFrame() : command.GetFrame(0);
    const LONG protocol = current->GetProtocol();
    if (protocol != LCPTPIPFrame::ProtocolCrc && protocol != LCPTPIPFrame::ProtocolByteSum)
        return;
    for (DWORD i = 0; i < command.GetFrameCount(); ++i) {
        const LCPTPIPFrame* frame = command.GetFrame(i);
        if (!frame)
            continue;
        if (protocol == LCPTPIPFrame::ProtocolCrc)
            DecodeCrcFrame(*device, frame->GetRequestPacket(), frame->GetReplyPacket(), sink);
        else
            DecodePairFrame(*device, frame->GetRequestPacket(), frame->GetReplyPacket(), sink);
    }
}
