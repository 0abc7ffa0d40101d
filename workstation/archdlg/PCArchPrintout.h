// The printout of archive rows: one fixed-width line per row ("%6u %11s %8s %-20s %-30s", laid out in
// Windows-1251 so that every letter is one column), CR LF line ends, saved as UTF-8 into a private
// new file (mode 0600) in the user's temporary folder and opened in the text viewer. The viewer is a
// process this object starts from an argument list and owns; the next printout ends it only while it
// still runs. When no viewer starts the operator is told the file's path; the file goes with the next
// printout or with this object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class QProcess;
class LCDBTable;

class PCArchPrintout {
public:
    PCArchPrintout();
    ~PCArchPrintout();
    PCArchPrintout(const PCArchPrintout&) = delete;
    PCArchPrintout& operator=(const PCArchPrintout&) = delete;

    // One line (CP1251, without its line end).
    static std::string FormatLine(DWORD id, const char* date, const char* time, const char* segment,
                                  const char* message);
    // The lines of the records (fields Id, Date, Time, Segment, Message), each ended by CR LF.
    static std::string FormatRecords(LCDBTable& table, const std::vector<DWORD>& records);

    // Writes the text and opens it in the viewer; failures are shown to the operator (owner window).
    // False when nothing was written.
    bool Print(const std::string& cp1251Text, HWND owner);

    // The file of the last printout, empty before the first.
    const std::string& GetFilePath() const { return m_strFile; }
    // Whether the viewer of the last printout still runs.
    bool IsViewerRunning() const;
    // The viewer's process id, 0 when none runs.
    long long GetViewerPid() const;

private:
    bool WriteFile(const std::string& utf8, HWND owner);
    void EndViewer();
    // False when no viewer could be started.
    bool StartViewer();
    void RemoveFile();

    std::unique_ptr<QProcess> m_pViewer;
    std::string m_strFile;
};
