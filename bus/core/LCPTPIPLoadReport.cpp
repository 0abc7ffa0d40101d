/*
 * Gathers the problems met during loading into the report open on the calling thread and words
 * them for the operator. An opened report goes on top of a per-thread stack and its destructor
 * takes it off again; the static entry points write to the top one. With none open, a file problem
 * is shown in a box at once, while a left-out port or a holder's problem is dropped. Paths are
 * shortened and escaped before they are stored, so entries are compared by what the operator would
 * see.
 */
#include "bus/core/LCPTPIPLoadReport.h"

#include <algorithm>

#include "foundation/LCFileCause.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStr.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"

namespace {

thread_local LCPTPIPLoadReport* t_current = nullptr;

}  // namespace

// The initializer runs before the body, so m_pPrevious holds the outer report, or null, before
// this one takes its place.
LCPTPIPLoadReport::LCPTPIPLoadReport() : m_pPrevious(t_current)
{
    t_current = this;
}

LCPTPIPLoadReport::~LCPTPIPLoadReport()
{
    // Only the top report gives the place back, so nested reports have to end in the reverse order
    // of their opening.
    if (t_current == this)
        t_current = m_pPrevious;
}

LCPTPIPLoadReport* LCPTPIPLoadReport::Current()
{
    return t_current;
}

void LCPTPIPLoadReport::AddFile(const std::string& path, const std::string& cause)
{
    // A path read from a file may hold bytes that are no text: they show as in its holder's cause.
    const std::string shown = ShownName(LCFileName::ForDisplay(path));
    // A cause is told once; a long one (a name from a damaged file in it) is cut.
    constexpr size_t kCause = 1000;
    // The cut form is also the one compared, so a long cause given twice is still recognised as
    // the same.
    const std::string told = cause.size() <= kCause ? cause : cause.substr(0, kCause) + "...";
    const auto named = std::find_if(m_Files.begin(), m_Files.end(), [&](const File& f) { return f.path == shown; });
    // The size is tested before the append: an entry of 1999 bytes still takes one more cause, one
    // of 2000 takes none.
    if (named == m_Files.end())
        m_Files.push_back({shown, told});
    else if (!HasCause(named->cause, told) && named->cause.size() < 2 * kCause)
        named->cause += "; " + told;
}

bool LCPTPIPLoadReport::HasCause(const std::string& causes, const std::string& cause)
{
    // Causes are joined by "; ": one is there when it stands between two joints (or the ends).
    for (size_t at = causes.find(cause); at != std::string::npos; at = causes.find(cause, at + 1)) {
        const size_t end = at + cause.size();
        // Looking for "ab" in "abc; ab", the hit at 0 fails because "c;" follows it, and the hit
        // at 5 counts: a joint stands before it and the text ends after it.
        if ((at == 0 || (at >= 2 && causes.compare(at - 2, 2, "; ") == 0)) &&
            (end == causes.size() || causes.compare(end, 2, "; ") == 0))
            return true;
    }
    return false;
}

void LCPTPIPLoadReport::FileProblem(const std::string& path, const std::string& cause, const std::string& boxText)
{
    // An open report words the entry from path and cause; boxText serves the box only.
    if (LCPTPIPLoadReport* report = Current()) {
        report->AddFile(path, cause);
        return;
    }
    // Appended in place: GCC 12 at -O2 and above warns falsely (-Wrestrict) on a literal put before
    // a temporary string.
    std::string text = boxText;
    if (text.empty()) {
        text.push_back('"');
        text += ShownName(LCFileName::ForDisplay(path));
        text += "\": ";
        text += cause;
    }
    MessageBoxA(nullptr, text.c_str(), "Сообщение об ошибке", MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
}

void LCPTPIPLoadReport::PortLeftOut(const std::string& nameIn)
{
    const std::string name = Shown(nameIn);
    if (LCPTPIPLoadReport* report = Current())
        if (std::find(report->m_PortsLeftOut.begin(), report->m_PortsLeftOut.end(), name) == report->m_PortsLeftOut.end())
            report->m_PortsLeftOut.push_back(name);
}

std::string LCPTPIPLoadReport::HolderCause(unsigned long line, const char* what, const std::string& name,
                                           const std::string& cause, const char* cost)
{
    return StrFormat("строка %lu: файл %s \"%s\" не прочитан (%s), %s", line, what, ShownName(name).c_str(), cause.c_str(),
                     cost);
}

void LCPTPIPLoadReport::HolderProblem(const std::string& holder, unsigned long line, const char* what,
                                      const std::string& name, const std::string& cause, const char* cost)
{
    if (LCPTPIPLoadReport* report = Current())
        report->AddFile(holder, HolderCause(line, what, name, cause, cost));
}

std::string LCPTPIPLoadReport::DoubledCause(unsigned long line, const std::string& name, const char* cost)
{
    return StrFormat("файл повреждён: строка %lu повторяет имя \"%s\", %s", line, ShownName(name).c_str(), cost);
}

unsigned long LCPTPIPLoadReport::FileErrorCode(CException* e, unsigned long fallback)
{
    // A null pointer, another exception type and a system code of 0 all end in the fallback.
    if (auto* fe = dynamic_cast<CFileException*>(e))
        if (fe->m_lOsError != 0)
            return static_cast<unsigned long>(fe->m_lOsError);
    return fallback;
}

std::string LCPTPIPLoadReport::SystemCause(unsigned long code)
{
    return LCFileCause::System(code);
}

std::string LCPTPIPLoadReport::FileCause(const std::string& path, unsigned long code)
{
    return LCFileCause::Of(path, code);
}

std::string LCPTPIPLoadReport::ShownName(const std::string& text)
{
    std::string shown;
    for (const char ch : Shown(text)) {
        // The text is shortened before its bytes are escaped, so no "<NNh>" is cut in half; the
        // result may therefore be longer than the limit of Shown.
        if (LCFileStr::IsText(std::string_view(&ch, 1)))
            shown += ch;
        else
            shown += StrFormat("<%02Xh>", static_cast<unsigned>(static_cast<unsigned char>(ch)));
    }
    return shown;
}

std::string LCPTPIPLoadReport::Shown(const std::string& text)
{
    constexpr size_t kHead = 60;
    constexpr size_t kTail = 100;
    // The cut form has 60 + 3 + 100 = 163 bytes, so a text of 163 stays whole; one of 164 loses 4
    // bytes from its middle.
    if (text.size() <= kHead + kTail + 3)
        return text;
    return text.substr(0, kHead) + "..." + text.substr(text.size() - kTail);
}
