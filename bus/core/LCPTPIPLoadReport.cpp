#include "bus/core/LCPTPIPLoadReport.h"

#include <algorithm>

#include "foundation/LCFileName.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "platform/SysErrorText.h"

namespace {

thread_local LCPTPIPLoadReport* t_current = nullptr;

}  // namespace

LCPTPIPLoadReport::LCPTPIPLoadReport() : m_pPrevious(t_current)
{
    t_current = this;
}

LCPTPIPLoadReport::~LCPTPIPLoadReport()
{
    if (t_current == this)
        t_current = m_pPrevious;
}

LCPTPIPLoadReport* LCPTPIPLoadReport::Current()
{
    return t_current;
}

void LCPTPIPLoadReport::AddFile(const std::string& path, const std::string& cause)
{
    const std::string shown = LCFileName::ForDisplay(path);
    if (std::none_of(m_Files.begin(), m_Files.end(), [&](const File& f) { return f.path == shown; }))
        m_Files.push_back({shown, cause});
}

void LCPTPIPLoadReport::FileProblem(const std::string& path, const std::string& cause, const std::string& boxText)
{
    if (LCPTPIPLoadReport* report = Current()) {
        report->AddFile(path, cause);
        return;
    }
    const std::string& text = boxText.empty() ? cause : boxText;
    MessageBoxA(nullptr, text.c_str(), "Сообщение об ошибке", MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
}

void LCPTPIPLoadReport::PortLeftOut(const std::string& name)
{
    if (LCPTPIPLoadReport* report = Current())
        if (std::find(report->m_PortsLeftOut.begin(), report->m_PortsLeftOut.end(), name) == report->m_PortsLeftOut.end())
            report->m_PortsLeftOut.push_back(name);
}

unsigned long LCPTPIPLoadReport::FileErrorCode(CException* e, unsigned long fallback)
{
    if (auto* fe = dynamic_cast<CFileException*>(e))
        if (fe->m_lOsError != 0)
            return static_cast<unsigned long>(fe->m_lOsError);
    return fallback;
}

std::string LCPTPIPLoadReport::SystemCause(unsigned long code)
{
    std::string text = SysErrorText(static_cast<DWORD>(code));
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return StrFormat("ошибка %lu (%s)", code, text.c_str());
}
