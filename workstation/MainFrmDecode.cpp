// The frame's side of the state polls: each completion becomes channel states and events.
#include <ctime>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDevice.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSysView.h"
#include "workstation/WSPollDecoder.h"

namespace {

// Applies the decoded states to the device through the frame's state rules (manual = false).
class FrameSink : public WSPollSink {
public:
    FrameSink(CMainFrame& frame, LCPTPIPDevice& device, std::function<void(DWORD, const char*, bool)> event)
        : m_frame(frame), m_device(device), m_event(std::move(event))
    {
    }
    void SetState(DWORD kind, DWORD index, DWORD state) override
    {
        const PCAlarmMsgData rec(m_frame.GetActiveSysView(), &m_device,
                                 static_cast<LONG>(kind), static_cast<LONG>(index));
        // With manual false, a disarmed input (state 1) takes just 0, 4 and 5 from a poll, so a
        // polled 3 is dropped. An output of a device with a non-zero serial number loses its
        // manual mark.
        m_frame.SetChannelState(rec, false, state);
    }
    void InputEvent(DWORD input, const char* word, bool highlight) override { m_event(input, word, highlight); }

private:
    CMainFrame& m_frame;
    LCPTPIPDevice& m_device;
    std::function<void(DWORD, const char*, bool)> m_event;
};

}  // namespace

LRESULT CMainFrame::OnBusCommandDone(WPARAM code, LPARAM lParam)
{
    // The disarmed segments are applied on the first call, before any state of the reply.
    LoadUncheckedSegments();
    auto* command = reinterpret_cast<LCPTPIPCommand*>(lParam);
    if (!command)
        return 0;
    // While this is above zero, CheckSegmentRight posts a refusal instead of letting the
    // application show it. A depth rather than a flag, so the end of a nested pass does not end
    // the outer one.
    ++m_nBusPass;
    struct PassEnd {
        int& depth;
        // Runs on each way out of the handler, early returns and exceptions included, so the depth
        // cannot stay raised.
        ~PassEnd() { --depth; }
    } passEnd{m_nBusPass};

    LCPTPIPDevice* device = command->GetDevice();
    switch (code) {
    case LCPTPIPCommand::CodeDone:
        if (device) {
            FrameSink sink(*this, *device, [&](DWORD input, const char* word, bool highlight) {
                RaiseInputEvent(device, input, word, highlight);
            });
            WSPollDecoder::Decode(*command, sink);
        }
        break;
    case LCPTPIPCommand::CodeReceiveError:
        // Other receive errors leave the states as they are. The count check makes sure that
        // channel 0 exists; its state 3 is an alarm by IsAlarm, which starts at 2 for kind 0.
        if (device && command->GetResult() == LCPTPIPCommand::ResultTimeout && device->GetChanelCount(LCPTPIPDevice::KindDevice) > 0)
            SetChannelState(PCAlarmMsgData(GetActiveSysView(), device, 0, 0), false, 3);
        break;
    case LCPTPIPCommand::CodeDequeued:
        // While the bus closes, dropped commands must not reset the states. The device is found by
        // its standard command here, so dropping another command does not touch channel 0.
        if (!m_Bus.IsClosing())
            if (LCPTPIPDevice* d = m_Bus.GetDevices().FindByStdCommand(command); d && d->GetChanelCount(LCPTPIPDevice::KindDevice) > 0)
                SetChannelState(PCAlarmMsgData(GetActiveSysView(), d, 0, 0), false, 0);
        break;
    default: break;
    }
    return 0;
}

void CMainFrame::RaiseInputEvent(LCPTPIPDevice* device, DWORD input, const char* word, bool highlight)
{
    PCAlarmMsgData rec(GetActiveSysView(), device, LCPTPIPDevice::KindInput, static_cast<LONG>(input));
    rec.m_Time = static_cast<LONGLONG>(time(nullptr));
    // An input without a segment has no name to archive the event under.
    const int segment = FindChannelSegments(rec, nullptr);
    // With several segments on one input, the event goes to the first one alone.
    if (segment < 0)
        return;
    FillSegmentMsgData(segment, rec);
    if (highlight) {
        // A disarmed input gets neither the highlight nor the archive entry, since this return
        // also skips the code below.
        if (rec.m_nState == 1)
            return;
        ShowSchemeObject(rec, 1);
    }
    if (word) {
        // The word replaces the state name that FillSegmentMsgData has put here.
        rec.m_strMessage = word;
        PostArchiveEvent(rec.GetArchMsgData(0));
    }
}
