// What the loading of an installation could not read: every file with its cause, once, and the
// ports left out. While a report is open on a thread, the loaders of the bus write to it instead of
// showing a box per problem; the workstation then tells the operator once.
#pragma once

#include <string>
#include <vector>

class CException;

class LCPTPIPLoadReport {
public:
    struct File {
        std::string path;   // as the system shows it
        std::string cause;  // what was wrong with it
    };

    // Opens the report: it becomes the thread's current one until it is destroyed.
    LCPTPIPLoadReport();
    ~LCPTPIPLoadReport();
    LCPTPIPLoadReport(const LCPTPIPLoadReport&) = delete;
    LCPTPIPLoadReport& operator=(const LCPTPIPLoadReport&) = delete;

    // The open report of this thread, or null.
    static LCPTPIPLoadReport* Current();

    // A file that could not be read, or only in part. Into the open report (a path already named
    // gets a cause it does not have yet after its first); without one, a warning box with boxText
    // (the path and the cause when empty).
    static void FileProblem(const std::string& path, const std::string& cause, const std::string& boxText = {});
    // A port that the bus does not run (its file is named with FileProblem).
    static void PortLeftOut(const std::string& name);
    // The cause told of a list that names a file that could not be read, with its line (from 1):
    // "строка N: файл <what> "<name>" не прочитан (<cause>), <cost>".
    static std::string HolderCause(unsigned long line, const char* what, const std::string& name,
                                   const std::string& cause, const char* cost);
    // That cause of the holder, only into the open report.
    static void HolderProblem(const std::string& holder, unsigned long line, const char* what, const std::string& name,
                              const std::string& cause, const char* cost);

    // The cause told of a list that names a file twice, with the line of the second (from 1):
    // "файл повреждён: строка N повторяет имя "<name>", <cost>".
    static std::string DoubledCause(unsigned long line, const std::string& name, const char* cost);

    void AddFile(const std::string& path, const std::string& cause);
    const std::vector<File>& GetFiles() const { return m_Files; }
    const std::vector<std::string>& GetPortsLeftOut() const { return m_PortsLeftOut; }

    // The system code of a file exception; fallback for one that carries none.
    static unsigned long FileErrorCode(CException* e, unsigned long fallback);
    // The cause of a file error: the system's code and text ("ошибка 2 (...)").
    static std::string SystemCause(unsigned long code);
    // The cause of a failure to read the path: a folder is told as one, else SystemCause.
    static std::string FileCause(const std::string& path, unsigned long code);
    // A path or a name as a box shows it: one longer than a line is cut in its middle.
    static std::string Shown(const std::string& text);
    // A name read from a file as a box and the archive show it: each byte that is no text (a control
    // byte, one CP1251 leaves undefined) as "<NNh>", the whole cut as Shown cuts it.
    static std::string ShownName(const std::string& text);

private:
    // Whether the causes joined by "; " hold this one whole.
    static bool HasCause(const std::string& causes, const std::string& cause);

    std::vector<File> m_Files;
    std::vector<std::string> m_PortsLeftOut;
    LCPTPIPLoadReport* m_pPrevious = nullptr;
};
