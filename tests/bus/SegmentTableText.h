// Segment table texts for the damaged-file sweep and the load benchmark (no test framework here).
#pragma once

#include <string>

namespace bustest {

// A segment table text with `headerLines` header lines (an alias list in all but the first few) and
// a parameter line announcing `records` records of six fields, of which only two are in the text.
inline std::string ManyHeaderLinesTable(unsigned headerLines, unsigned records)
{
    std::string t = "|1|" + std::to_string(headerLines) + "|" + std::to_string(records) + "|6|Участки\r\n";
    t += "|0|0|0|0|A01|0\r\n|Имя|Тип|Вид|Канал|Номер|Станция\r\n|Название удалённого компьютера\r\n";
    for (unsigned line = 5; line <= headerLines; ++line)
        t += "|П" + std::to_string(line) + "|host" + std::to_string(line) + "\r\n";
    t += "|Зона 1|Тесморин-М QX21 NET|Вход|Вход 1|0|П7\r\n|Зона 2|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост\r\n";
    return t;
}

}  // namespace bustest
