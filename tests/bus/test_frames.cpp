// Frames without a port: request bytes, checksum positions, the link walk and the repeat limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPFrame.h"
#include "platform/Object.h"
#include "tests/sim/SimConverter.h"

namespace {

// The type string decides the frame protocol. This type gives CRC and the next one byte sum, with
// the serial that Link uses.
const char* const kCrcType = "Тесморин-М QX21";
const char* const kSumType = "Тесморин-М QX51";

// Copies the packet into a vector so that a test can compare a whole request at once.
std::vector<BYTE> Bytes(const LCPTPIPPacket& p)
{
    return std::vector<BYTE>(p.GetBytes(), p.GetBytes() + p.GetLength());
}

// Puts a reply with the given byte 1 and code into the frame, sealed by the frame's protocol.
void Answer(LCPTPIPFrame& f, BYTE b1, BYTE code, DWORD value = 0)
{
    // This is a reference, so the copy below lands in the frame's own buffer. Taking the length
    // from it makes the answer as long as the current state expects, for example 16 bytes for a
    // CRC poll.
    LCPTPIPPacket& reply = f.GetReplyPacket();
    // The fixed 5 is the address that Link gives its device.
    sim::Bytes r = sim::MakeReply(reply.GetLength(), 5, b1, code, value);
    // Sealing comes last because the checksum covers the bytes before it.
    sim::Seal(r, f.GetProtocol() == LCPTPIPFrame::ProtocolCrc ? sim::Sum::Crc : sim::Sum::Byte);
    // Stands in for the port's read. The calls after it keep a fixed order: the reply is checked,
    // OnReplyOk moves the state on, and PrepareRequest then builds the request of the new state.
    std::copy(r.begin(), r.end(), reply.GetBytes());
    ASSERT_TRUE(f.IsReplyValid());
    ASSERT_TRUE(f.OnReplyOk());
    f.PrepareRequest();
}

struct Link {
    LCPTPIPDevice device;
    // Refers into the device, so the device has to be declared, and thus constructed, before it.
    LCPTPIPFrameStd& frame;
    explicit Link(const char* type, DWORD speed = 38400)
        : device(nullptr, 1, 0x05, 0x12345678, speed, type), frame(device.GetStdCommand().GetFrameStd())
    {
        // Binding gives the frame the device's protocol, so it has to happen before PrepareRequest
        // computes the first checksum.
        device.AddCommand(&device.GetStdCommand());
        LONG priority = 3;
        // Puts the frame at the start of the link, so the request prepared next is E1.
        frame.Reset(&priority);
        frame.PrepareRequest();
    }
};

}  // namespace

TEST(PTPIPPacket, ValueAndBounds)
{
    LCPTPIPPacket p(8);
    // The value sits in bytes 3 to 6, lowest byte first: 78 56 34 12 reads as 0x12345678.
    EXPECT_EQ(p.GetLength(), 8u);
    p[3] = 0x78;
    p[4] = 0x56;
    p[5] = 0x34;
    p[6] = 0x12;
    EXPECT_EQ(p.GetValue(), 0x12345678u);
    // Five bytes end at index 4, so the value's bytes 5 and 6 do not exist and GetValue must throw
    // instead of reading past the end.
    LCPTPIPPacket shortOne(5);
    EXPECT_THROW(
        {
            try {
                shortOne.GetValue();
            } catch (CException* e) {
                // The exception is thrown as a pointer and has to be deleted by whoever catches
                // it. The int thrown instead gives EXPECT_THROW a plain type to match.
                e->Delete();
                throw 1;
            }
        },
        int);
}

TEST(PTPIPFrame, ChecksumPositionsOfBothProtocols)
{
    struct Case {
        LONG protocol;
        DWORD length;
        std::vector<DWORD> positions;  // checksum bytes
    };
    // CRC covers the whole frame with one checksum in the last byte. Byte sum seals each block of
    // 8 on its own, so 16 bytes carry sums at 7 and 15.
    const Case cases[] = {{LCPTPIPFrame::ProtocolCrc, 8, {7}},
                          {LCPTPIPFrame::ProtocolCrc, 16, {15}},
                          {LCPTPIPFrame::ProtocolByteSum, 8, {7}},
                          {LCPTPIPFrame::ProtocolByteSum, 16, {7, 15}}};
    for (const Case& c : cases) {
        // The constructor's length is that of the reply. The request has 8 bytes in either case.
        LCPTPIPFrameRepeat f(c.length);
        f.SetProtocol(c.protocol);
        // A cleared reply carries the complement of each block's checksum and never validates.
        f.ResetReply();
        for (DWORD i = 0; i < c.length; ++i) {
            const bool sum = std::find(c.positions.begin(), c.positions.end(), i) != c.positions.end();
            EXPECT_EQ(f.GetReplyPacket()[i], sum ? 0xFF : 0x00) << c.protocol << "/" << c.length << " byte " << i;
        }
        EXPECT_FALSE(f.IsReplyValid());
        // A sealed reply validates; one changed byte in any block does not.
        sim::Bytes r(c.length);
        // Fills the reply with different bytes: 0x03, 0x14, 0x25 and so on. At index 15 the result
        // is 0x102 and the cast keeps 0x02. Seal then overwrites the checksum positions.
        for (DWORD i = 0; i < c.length; ++i)
            r[i] = static_cast<BYTE>(0x11 * i + 3);
        sim::Seal(r, c.protocol == LCPTPIPFrame::ProtocolCrc ? sim::Sum::Crc : sim::Sum::Byte);
        std::copy(r.begin(), r.end(), f.GetReplyPacket().GetBytes());
        EXPECT_TRUE(f.IsReplyValid());
        // Changes the last data byte, index 6 or 14. In the 16-byte byte-sum frame that lies in
        // the second block, so a check that stopped after the first block would be caught.
        f.GetReplyPacket()[c.length - 2] ^= 1;
        EXPECT_FALSE(f.IsReplyValid());
        if (c.protocol == LCPTPIPFrame::ProtocolCrc) {
            EXPECT_EQ(f.GetBlockLength(), c.length);
        }
    }
}

TEST(PTPIPFrameStd, ExactRequestBytesOfTheLinkSequence)
{
    Link crc(kCrcType);
    // Bytes 3 to 6 hold the serial 0x12345678, lowest byte first, and the last byte is the CRC.
    EXPECT_EQ(Bytes(crc.frame.GetRequestPacket()), (std::vector<BYTE>{0x00, 0x00, 0xE1, 0x78, 0x56, 0x34, 0x12, 0x3E}));
    Answer(crc.frame, 0x05, 0xF1);  // the device already has its address
    EXPECT_EQ(Bytes(crc.frame.GetRequestPacket()), (std::vector<BYTE>{0x00, 0x70, 0xE5, 0x78, 0x56, 0x34, 0x12, 0xB9}));
    Answer(crc.frame, 0x01, 0xF5);
    // From here on byte 0 is the device's address 5. The two requests before it went out with 0,
    // because the link was not yet that far.
    EXPECT_EQ(Bytes(crc.frame.GetRequestPacket()), (std::vector<BYTE>{0x05, 0xFF, 0xE2, 0x78, 0x56, 0x34, 0x12, 0xEF}));
    Answer(crc.frame, 0x05, 0xF2);
    // The value of ED is the speed code: 0xE0 stands for 38400, the speed Link passes by default.
    EXPECT_EQ(Bytes(crc.frame.GetRequestPacket()), (std::vector<BYTE>{0x05, 0xFF, 0xED, 0xE0, 0x00, 0x00, 0x00, 0xE0}));
    Answer(crc.frame, 0x05, 0xFD);
    EXPECT_EQ(Bytes(crc.frame.GetRequestPacket()), (std::vector<BYTE>{0x05, 0xFF, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x75}));
    // The reply buffer grows to 16 bytes for the CRC poll, while the byte-sum poll below keeps 8.
    EXPECT_EQ(crc.frame.GetReplyPacket().GetLength(), 16u);

    Link sum(kSumType);
    // The byte sum keeps the low 8 bits: E1 + 78 + 56 + 34 + 12 = 0x1F5, so the last byte is F5.
    EXPECT_EQ(Bytes(sum.frame.GetRequestPacket()), (std::vector<BYTE>{0x00, 0x00, 0xE1, 0x78, 0x56, 0x34, 0x12, 0xF5}));
    Answer(sum.frame, 0x05, 0xF1);
    // A byte-sum device skips E5 and goes straight from E1 to E2. It skips ED as well.
    EXPECT_EQ(sum.frame.GetState(), LCPTPIPFrameStd::StateE2);
    Answer(sum.frame, 0x05, 0xF2);
    // The first poll value is 0x55555555. The sum is 05 + FF + 8C + 4 * 55 = 0x2E4, which leaves
    // E4.
    EXPECT_EQ(Bytes(sum.frame.GetRequestPacket()), (std::vector<BYTE>{0x05, 0xFF, 0x8C, 0x55, 0x55, 0x55, 0x55, 0xE4}));
    EXPECT_EQ(sum.frame.GetReplyPacket().GetLength(), 8u);
}

TEST(PTPIPFrameStd, LinkWalkOfBothChecksumKinds)
{
    // Each step: byte 1 of the reply to the request shown, then the request code that follows.
    struct Step {
        BYTE replyByte1;
        BYTE nextCode;
    };
    struct Walk {
        const char* name;
        const char* type;
        std::vector<Step> steps;
    };
    // Byte 1 of the E1 reply is compared with the device's address 5: a match leads to E2, another
    // value to E4. With CRC the choice is remembered across E5, as the second row shows: 9 answers
    // E1, and E4 follows only after E5. A zero in answer to E5 repeats E5 until another value
    // arrives.
    const Walk walks[] = {
        {"crc, address known", kCrcType, {{0x05, 0xE5}, {0x01, 0xE2}, {0x05, 0xED}, {0x05, 0x8C}, {0x05, 0x8C}}},
        {"crc, new address", kCrcType, {{0x09, 0xE5}, {0x01, 0xE4}, {0x05, 0xED}, {0x05, 0x8C}}},
        {"crc, E5 answered 0 twice", kCrcType, {{0x05, 0xE5}, {0x00, 0xE5}, {0x00, 0xE5}, {0x02, 0xE2}}},
        {"byte sum, address known", kSumType, {{0x05, 0xE2}, {0x05, 0x8C}, {0x05, 0x8C}}},
        {"byte sum, new address", kSumType, {{0x00, 0xE4}, {0x05, 0x8C}}},
    };
    for (const Walk& w : walks) {
        Link link(w.type);
        for (size_t i = 0; i < w.steps.size(); ++i) {
            const BYTE code = link.frame.GetRequestPacket()[2];
            // Reply codes here are the request code plus 0x10, so E1 is answered with F1 and 8C
            // with 9C.
            Answer(link.frame, w.steps[i].replyByte1, static_cast<BYTE>(code + 0x10));
            EXPECT_EQ(link.frame.GetRequestPacket()[2], w.steps[i].nextCode) << w.name << " step " << i;
        }
    }
}

TEST(PTPIPFrameStd, BytePollValueFollowsTheConfirmedPairs)
{
    struct Case {
        DWORD sent, received, next;
    };
    // The value is worked out in pairs of bits. In these cases a pair becomes 00 only when 01 was
    // sent and 11 came back, otherwise 01. For 0x0000000F the two lowest pairs are confirmed and
    // drop to 00, while the others stay 01, giving 0x55555550.
    const Case cases[] = {{0x55555555, 0xFFFFFFFF, 0x00000000},
                          {0x55555555, 0x00000000, 0x55555555},
                          {0x55555555, 0x0000000F, 0x55555550},
                          {0x00000000, 0xFFFFFFFF, 0x55555555},
                          {0x55555555, 0xAAAAAAAA, 0x55555555}};
    for (const Case& c : cases)
        EXPECT_EQ(LCPTPIPFrameStd::NextPollValue(c.sent, c.received), c.next) << std::hex << c.sent << " " << c.received;

    Link sum(kSumType);
    Answer(sum.frame, 0x05, 0xF1);
    Answer(sum.frame, 0x05, 0xF2);
    Answer(sum.frame, 0x05, 0x9D, 0xFFFFFFFF);
    EXPECT_EQ(sum.frame.GetRequestPacket().GetValue(), 0u);
    // Now 0 was sent and 0 came back. No pair is confirmed, so all return to 01.
    Answer(sum.frame, 0x05, 0x9D, 0);
    EXPECT_EQ(sum.frame.GetRequestPacket().GetValue(), 0x55555555u);
}

TEST(PTPIPFrameStd, PollToleratesFourTimeoutsAndFallsBackToDefaultSpeed)
{
    Link crc(kCrcType);
    // Four good replies, to E1, E5, E2 and ED, bring the CRC link to polling.
    for (BYTE b1 : {0x05, 0x01, 0x05, 0x05})
        Answer(crc.frame, b1, static_cast<BYTE>(crc.frame.GetRequestPacket()[2] + 0x10));
    ASSERT_EQ(crc.frame.GetState(), LCPTPIPFrameStd::State8C);

    // Four time-outs (and, independently, four checksum errors) send the same poll again.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(crc.frame.OnTimeout());
        crc.frame.PrepareRequest();
        EXPECT_EQ(crc.frame.GetRequestPacket()[2], 0x8C);
    }
    // Checksum errors have a counter of their own. With a shared one these four would already
    // exceed the limit after the four time-outs.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(crc.frame.OnCheckSumError());
    // The fifth time-out restarts the link at E1.
    EXPECT_TRUE(crc.frame.OnTimeout());
    crc.frame.PrepareRequest();
    EXPECT_EQ(crc.frame.GetRequestPacket()[2], 0xE1);
    EXPECT_EQ(crc.frame.GetState(), LCPTPIPFrameStd::StateE1);

    // E1 fails once: the default-speed flag is set and E1 goes again; a second failure fails the
    // poll and clears the flag, so the next poll tries the device's own speed first.
    EXPECT_FALSE(crc.device.GetDefaultSpeed());
    // True means that the frame wants to be sent again, false that the poll has failed.
    EXPECT_TRUE(crc.frame.OnTimeout());
    EXPECT_TRUE(crc.device.GetDefaultSpeed());
    EXPECT_FALSE(crc.frame.OnTimeout());
    EXPECT_FALSE(crc.device.GetDefaultSpeed());

    // A byte-sum device has no fallback: its E1 fails at once.
    Link sum(kSumType);
    EXPECT_FALSE(sum.frame.OnTimeout());
    EXPECT_FALSE(sum.device.GetDefaultSpeed());
}

TEST(PTPIPFrameStd, OnlyFDToEDClearsTheDefaultSpeedFlag)
{
    for (BYTE code : {BYTE{0xFD}, BYTE{0xFE}}) {
        Link crc(kCrcType);
        crc.device.SetDefaultSpeed(true);
        // Three replies pass E1, E5 and E2 and stop with ED as the pending request.
        for (BYTE b1 : {0x05, 0x01, 0x05})
            Answer(crc.frame, b1, static_cast<BYTE>(crc.frame.GetRequestPacket()[2] + 0x10));
        ASSERT_EQ(crc.frame.GetRequestPacket()[2], 0xED);
        Answer(crc.frame, 0x05, code);
        // After FE the flag is still set, which also shows that the replies to E1, E5 and E2 do
        // not clear it.
        EXPECT_EQ(crc.device.GetDefaultSpeed(), code != 0xFD) << std::hex << int(code);
    }
}

TEST(PTPIPFrameStd, SendAndReceiveErrorsRestartTheLink)
{
    Link crc(kCrcType);
    // Moves past E1 first, so that finding E1 again below proves the restart.
    Answer(crc.frame, 0x05, 0xF1);
    ASSERT_EQ(crc.frame.GetState(), LCPTPIPFrameStd::StateE5);
    EXPECT_FALSE(crc.frame.OnReceiveError(31));
    crc.frame.PrepareRequest();
    EXPECT_EQ(crc.frame.GetRequestPacket()[2], 0xE1);
    EXPECT_FALSE(crc.frame.OnSendError(31));
    EXPECT_EQ(crc.frame.GetLastEvent(), LCPTPIPFrameStd::EventSendError);
}

TEST(PTPIPFrameRepeat, CommandFramesNeverRepeatByThemselves)
{
    LCPTPIPFrameRepeat f(16);
    EXPECT_FALSE(f.OnTimeout());
    EXPECT_FALSE(f.OnCheckSumError());
    // With a limit of 3 the first two time-outs ask for a repeat. The third gives up and sets the
    // counter back to 0, ready for the next run.
    f.m_dwTimeoutLimit = 3;
    EXPECT_TRUE(f.OnTimeout());
    EXPECT_TRUE(f.OnTimeout());
    EXPECT_FALSE(f.OnTimeout());
    EXPECT_EQ(f.m_dwTimeoutCount, 0u);
    EXPECT_EQ(f.GetRequestPacket().GetLength(), 8u);
    EXPECT_EQ(f.GetReplyPacket().GetLength(), 16u);
}

TEST(PTPIPDevice, ChecksumKindByTypeAndSerial)
{
    struct Case {
        const char* type;
        DWORD serial;
        bool crc;
    };
    // For QX42 the serial decides: up to 0x0000FFFF it is byte sum, and 0x00010000 already gives
    // CRC.
    const Case cases[] = {{"Тесморин-М QX51", 1, false}, {"Тесморин-М QX23", 1, false},
                          {"Тесморин-М QX71", 1, false}, {"Тесморин-М QX42", 0x0000FFFF, false},
                          {"Тесморин-М QX42", 0x00010000, true}, {"Тесморин-М QX21", 1, true},
                          {"Сирвел-200", 1, true}};
    for (const Case& c : cases) {
        LCPTPIPDevice d(nullptr, 1, 2, c.serial, 38400, c.type);
        EXPECT_EQ(d.UsesCRC(), c.crc) << c.serial;
        LCPTPIPCommandStd& poll = d.GetStdCommand();
        EXPECT_EQ(d.AddCommand(&poll), 0u);
        EXPECT_EQ(d.AddCommand(&poll), 0u);  // listed once
        EXPECT_EQ(poll.GetFrameStd().GetProtocol(), c.crc ? LCPTPIPFrame::ProtocolCrc : LCPTPIPFrame::ProtocolByteSum);
        // Byte 0 of the request takes the device's address on binding and goes back to 0 on
        // removal.
        EXPECT_EQ(poll.GetFrameStd().GetRequestPacket()[0], 2);
        d.RemoveCommand(&poll);
        EXPECT_EQ(poll.GetDevice(), nullptr);
        EXPECT_EQ(poll.GetFrameStd().GetRequestPacket()[0], 0);
        // A single removal empties the list although the command was added twice.
        EXPECT_EQ(d.GetCommands().GetCount(), 0u);
    }
}

TEST(PTPIPDevice, RebindingACommandTakesTheNewDevicesChecksum)
{
    // Both devices have the same type and the same low half of the serial, 0x1234. Only the high
    // half differs, and it alone selects the checksum.
    LCPTPIPDevice sum(nullptr, 1, 2, 0x00001234, 38400, "Тесморин-М QX42");
    LCPTPIPDevice crc(nullptr, 1, 3, 0xA1B81234, 38400, "Тесморин-М QX42");
    LCPTPIPFrameRepeat frame(8);
    // The command only points to the frame, which is declared earlier and therefore outlives it.
    struct OneFrame : LCPTPIPCommand {
        explicit OneFrame(LCPTPIPFrame* f) : LCPTPIPCommand(1) { AddFrame(f); }
    } command(&frame);
    sum.AddCommand(&command);
    EXPECT_EQ(frame.GetProtocol(), LCPTPIPFrame::ProtocolByteSum);
    sum.RemoveCommand(&command);
    crc.AddCommand(&command);
    EXPECT_EQ(frame.GetProtocol(), LCPTPIPFrame::ProtocolCrc);
    EXPECT_EQ(frame.GetRequestPacket()[0], 3);
    EXPECT_EQ(frame.GetDevice(), &crc);
    // Locals are destroyed in reverse order, the command before the devices, so it has to leave
    // the device's list first.
    crc.RemoveCommand(&command);
}
