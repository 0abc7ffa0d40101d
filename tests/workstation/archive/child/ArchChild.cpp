// Writes batches of events into an archive until it is killed: ArchChild <db path> <batch size>
// <first batch number>. Batch b has the segment "B<b>", the time 1700000000 + b and the messages
// "0".."<size - 1>"; after it is queued and woken the line "Q <b>" goes to standard output, once the
// archive holds it (its time is the archive's last) the line "C <b>", and only then the next batch
// is queued. The last time tells a stored batch also at the row cap, where the count does not rise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "workstation/archive/SCArch.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const DWORD size = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    DWORD batch = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    SCArch arch(argv[1]);
    if (!arch.IsOpen())
        return 3;
    for (;; ++batch) {
        SCArchMsgData msg;
        msg.m_Time = 1700000000 + batch;
        msg.m_strSegment = 'B' + std::to_string(batch);
        for (DWORD i = 0; i < size; ++i) {
            msg.m_strMessage = std::to_string(i);
            arch.AddMsgData(msg);
        }
        arch.Wake();
        std::printf("Q %u\n", batch);
        std::fflush(stdout);
        LONGLONG first = 0, last = 0;
        for (;;) {
            if (arch.GetRecordCount() > 0)
                arch.GetTimeRange(first, last);
            if (last >= msg.m_Time)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::printf("C %u\n", batch);
        std::fflush(stdout);
    }
}
