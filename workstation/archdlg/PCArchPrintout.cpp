/*
 * Turns archive rows into a text file and shows it in a separate viewer process. FormatRecords
 * lays the rows out in Windows-1251; Print converts the text to UTF-8 and writes it to a new
 * temporary file. Only after that does it end the previous viewer and delete the previous file, so
 * a failed write leaves the last printout as it was. Between calls the object holds at most one
 * file path and one viewer process, and its destructor gives up both.
 */
#include "workstation/archdlg/PCArchPrintout.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/LCDBTable.h"
#include "platform/Cp1251.h"
#include "platform/MessageBox.h"
#include "ui/QtText.h"
#include "workstation/archdlg/PCArchContext.h"

namespace {

const char* const kCaption = "Печать невозможна";
const UINT kBoxStyle = MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST;
// Plain text viewers tried in this order when no viewer is set.
const char* const kViewers[] = {"xdg-open", "gedit", "kwrite", "mousepad", "pluma", "xed", "leafpad"};

// The user's temporary folder, empty when it cannot be had.
std::string TempFolder()
{
    const char* env = std::getenv("TMPDIR");
    // /tmp stands in only for an unset or empty TMPDIR. A TMPDIR that is set but unusable gives an
    // empty result, not /tmp.
    std::string folder = env && *env ? env : "/tmp";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::string();
    // "/tmp/" becomes "/tmp"; the size test keeps a plain "/" from turning into an empty string,
    // which callers read as failure.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void Warn(HWND owner, const std::string& text) { MessageBoxA(owner, text.c_str(), kCaption, kBoxStyle); }

}  // namespace

PCArchPrintout::PCArchPrintout() = default;

// A viewer that still runs when the dialog goes is ended with it (xdg-open hands the file on and
// ends at once, so the viewer it opened stays).
PCArchPrintout::~PCArchPrintout()
{
    // The viewer is ended first, so the file is not removed while this process's viewer still
    // shows it.
    EndViewer();
    RemoveFile();
}

void PCArchPrintout::RemoveFile()
{
    if (!m_strFile.empty())
        ::unlink(m_strFile.c_str());
    m_strFile.clear();
}

std::string PCArchPrintout::FormatLine(DWORD id, const char* date, const char* time, const char* segment,
                                       const char* message)
{
    char buf[1024];
    // The widths are minimums: a segment name longer than 20 characters is not cut but pushes the
    // message to the right.
    const int n = std::snprintf(buf, sizeof buf, "%6u %11s %8s %-20s %-30s", static_cast<unsigned>(id),
                                date ? date : "", time ? time : "", segment ? segment : "", message ? message : "");
    if (n < 0)
        return std::string();
    // snprintf returns the length the whole line needs, so 1024 or more means that buf holds a cut
    // line and the text must be formatted again.
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    // The extra byte takes the terminating zero, which the resize below drops again.
    std::string line(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(line.data(), line.size(), "%6u %11s %8s %-20s %-30s", static_cast<unsigned>(id), date ? date : "",
                  time ? time : "", segment ? segment : "", message ? message : "");
    line.resize(static_cast<size_t>(n));
    return line;
}

std::string PCArchPrintout::FormatRecords(LCDBTable& table, const std::vector<DWORD>& records)
{
    const DWORD fId = table.FindField("Id"), fDate = table.FindField("Date"), fTime = table.FindField("Time"),
                fSeg = table.FindField("Segment"), fMsg = table.FindField("Message");
    auto text = [&](DWORD rec, DWORD field) -> const char* {
        LCDBCell cell = table[rec][field];
        return cell.IsValuePresent() ? cell.GetValueAsSZ() : "";
    };
    std::string out;
    for (DWORD rec : records) {
        // Row numbers past the end of the table are skipped, not read.
        if (rec >= table.m_nRecords)
            continue;
        LCDBCell idCell = table[rec][fId];
        // A record without an id is still printed, with 0 in the id column.
        const DWORD id = idCell.IsValuePresent() ? idCell.GetValueAsU32() : 0;
        out += FormatLine(id, text(rec, fDate), text(rec, fTime), text(rec, fSeg), text(rec, fMsg));
        out += "\r\n";
    }
    return out;
}

bool PCArchPrintout::Print(const std::string& cp1251Text, HWND owner)
{
    // WriteFile replaces m_strFile on success, so the old path has to be copied before the call.
    const std::string previous = m_strFile;
    if (!WriteFile(Cp1251ToUtf8(cp1251Text), owner))
        return false;
    // The previous printout goes with its viewer.
    EndViewer();
    if (!previous.empty())
        ::unlink(previous.c_str());
    // A viewer that fails to start does not make the printout fail: the file exists, and the
    // operator is told where it is.
    if (!StartViewer())
        Warn(owner, "Не удалось открыть программу просмотра текста.\nФайл печати: " + Utf8ToCp1251(m_strFile) +
                        "\nОн будет удалён при следующей печати или по окончании работы программы.");
    return true;
}

bool PCArchPrintout::WriteFile(const std::string& utf8, HWND owner)
{
    const std::string folder = TempFolder();
    if (folder.empty()) {
        Warn(owner, "Ошибка извлечения пути к временным файлам");
        return false;
    }
    std::string path = folder + "/PrintTemp-XXXXXX.txt";
    // The 4 is the length of ".txt". mkstemps replaces the six X before that suffix in path itself
    // and creates a file that did not exist before.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        Warn(owner, "Не удалось создать файл печати в папке " + folder + ":\n" + Utf8ToCp1251(std::strerror(errno)));
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    size_t done = 0;
    int err = 0;
    // write may take only part of the data, so each round continues from done; a call interrupted
    // by a signal is repeated.
    while (done < utf8.size()) {
        const ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a write error that surfaced late; an error already recorded is kept because
    // it came first.
    if (::close(fd) != 0 && !err)
        err = errno;
    // An incomplete file is deleted, and m_strFile goes on naming the previous printout.
    if (err) {
        ::unlink(path.c_str());
        Warn(owner, "Не удалось записать файл печати " + path + ":\n" + Utf8ToCp1251(std::strerror(err)));
        return false;
    }
    m_strFile = path;
    return true;
}

bool PCArchPrintout::IsViewerRunning() const
{
    // A viewer that is still starting counts as running too.
    return m_pViewer && m_pViewer->state() != QProcess::NotRunning;
}

long long PCArchPrintout::GetViewerPid() const { return IsViewerRunning() ? m_pViewer->processId() : 0; }

void PCArchPrintout::EndViewer()
{
    if (!m_pViewer)
        return;
    // The viewer is first asked to end and is killed if it has not done so within 2 seconds. The
    // caller can be blocked for about 4 seconds in all.
    if (m_pViewer->state() != QProcess::NotRunning) {
        m_pViewer->terminate();
        if (!m_pViewer->waitForFinished(2000)) {
            m_pViewer->kill();
            m_pViewer->waitForFinished(2000);
        }
    }
    m_pViewer.reset();
}

bool PCArchPrintout::StartViewer()
{
    // This is a copy, so a viewer found on PATH is not written back to the context and the search
    // is repeated for the next printout.
    std::vector<std::string> command = PCGetArchContext().viewer;
    if (command.empty()) {
        for (const char* name : kViewers) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!found.isEmpty()) {
                command.push_back(found.toStdString());
                break;
            }
        }
    }
    if (command.empty())
        return false;
    QStringList args;
    // Element 0 is the program. A viewer of {"gedit", "--wait"} runs gedit with --wait and then
    // the file path; no shell is involved, so blanks in the path need no quoting.
    for (size_t i = 1; i < command.size(); ++i)
        args << QString::fromStdString(command[i]);
    args << QString::fromStdString(m_strFile);
    m_pViewer = std::make_unique<QProcess>();
    m_pViewer->setProgram(QString::fromStdString(command[0]));
    m_pViewer->setArguments(args);
    m_pViewer->setProcessChannelMode(QProcess::ForwardedChannels);
    m_pViewer->setStandardInputFile(QProcess::nullDevice());
    m_pViewer->start();
    if (m_pViewer->waitForStarted(5000))
        return true;
    // A process that did not start is dropped, so m_pViewer is left empty after a failure.
    m_pViewer.reset();
    return false;
}
