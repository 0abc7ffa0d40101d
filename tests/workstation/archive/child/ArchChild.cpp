// Writes batches of events into an archive until it is killed: ArchChild <db path> <batch size>
// <first batch number>. Batch b has the segment "B<b>" and the messages "0".."<size - 1>"; after each
// batch is queued and woken, its number is written to standard output, and the next batch waits
// until this one is stored.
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
        const DWORD before = arch.GetRecordCount();
        SCArchMsgData msg;
        msg.m_Time = 1700000000 + batch;
        msg.m_strSegment = "B" + std::to_string(batch);
        for (DWORD i = 0; i < size; ++i) {
            msg.m_strMessage = std::to_string(i);
            arch.AddMsgData(msg);
        }
        arch.Wake();
        std::printf("%u\n", batch);
        std::fflush(stdout);
        while (arch.GetRecordCount() < before + size)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
