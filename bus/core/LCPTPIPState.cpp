#include "bus/core/LCPTPIPState.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "bus/core/LCPTPIPLoadReport.h"
#include "foundation/LCFileStr.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStrFiles.h"
#include "platform/LastError.h"
#include "platform/Format.h"
#include "platform/Object.h"

LCPTPIPState::~LCPTPIPState() = default;

LCPTPIPStates::~LCPTPIPStates()
{
    DelAll();
}

void LCPTPIPStates::OnDelElem(void* p, DWORD)
{
    delete static_cast<LCPTPIPState*>(p);
}

bool LCPTPIPStates::Load(const std::string& stateListPath, const std::string& holder, DWORD holderLine)
{
    DelAll();
    LCFileStrFiles files(LCFileStr::MODE_CRLF);
    try {
        files.SetFolder(stateListPath);
        files.GetList().Load(stateListPath);
    } catch (CException* e) {
        const unsigned long code = LCPTPIPLoadReport::FileErrorCode(e, ERROR_INVALID_DATA);
        e->Delete();
        const std::string cause = LCPTPIPLoadReport::FileCause(stateListPath, code);
        Problem(stateListPath, cause + ": состояния каналов без названий");
        // The path may be garbled in the file that holds it.
        if (!holder.empty())
            LCPTPIPLoadReport::HolderProblem(holder, holderLine, "списка состояний", LCFileName::ForDisplay(stateListPath),
                                             cause, "состояния канала без названий");
        return false;
    }
    // The line (from 1) of each name, before the empty lines go.
    const std::vector<DWORD> lines = files.GetList().NonEmptyLines();
    bool listCut = false;
    const bool names = files.GetList().CheckNameList(listCut);
    if (files.GetCount() == 0)
        Problem(stateListPath, "файл пуст: состояния каналов без названий");
    if (!names) {
        // Lines that are no file names: the list is damaged, its states get no names.
        Problem(stateListPath, "файл повреждён: состояния каналов без названий");
        return false;
    }
    // A state file named twice takes a number of its own: the names of the numbers after it are shifted.
    bool complete = !listCut;
    std::unordered_map<std::string_view, DWORD> named;
    for (DWORD i = 0; i < files.GetCount(); ++i) {
        const auto [first, added] = named.emplace(files.GetList().GetStr(i), i);
        if (added)
            continue;
        const DWORD j = first->second;
        Problem(stateListPath, StrFormat("файл повреждён: строка %u повторяет файл \"%s\" строки %u, названия состояний с "
                                         "номера %u могут быть сдвинуты",
                                         static_cast<unsigned>(LCFileStr::LineOf(lines, i)),
                                         LCPTPIPLoadReport::ShownName(files.GetList().GetStr(i)).c_str(),
                                         static_cast<unsigned>(LCFileStr::LineOf(lines, j)), static_cast<unsigned>(i)));
        complete = false;
        break;
    }
    // The last name of a list cut short may be cut too: what it names, and what followed it, may lack.
    if (listCut)
        Problem(stateListPath, StrFormat("файл прочитан не полностью, состояния с номера %u могут быть без названий",
                                         static_cast<unsigned>(files.GetCount() - 1)));
    for (DWORD i = 0; i < files.GetCount(); ++i) {
        std::string name;
        std::string path;
        try {
            path = files.GetFilePath(i);
            const LCFileStr& file = files.GetFile(i);
            name = file.GetCount() > 0 ? file.GetStr(0) : "";
            bool cut = false;
            const DWORD bad = file.FindDamage(&cut);
            // Bytes that are no text never become a state's name.
            if (name.empty() || (bad == 0 && !cut)) {
                Problem(path, StrFormat("файл повреждён: вместо названия состояния \"%s\"", PlaceholderName(i).c_str()));
                name = PlaceholderName(i);
                complete = false;
            } else if (name.size() > kMaxName) {
                Problem(path, StrFormat("файл повреждён: название состояния длиной %zu байт сокращено до %zu", name.size(),
                                        kMaxName));
                name.resize(kMaxName);
                complete = false;
            } else if (bad != LCFileStr::kWhole) {
                // A name without its line end may be cut short: it stays, and the file is named.
                Problem(path, StrFormat(bad == 0 ? "файл прочитан не полностью, название состояния \"%s\" может быть неполным"
                                                 : "файл прочитан не полностью, название состояния \"%s\"",
                                        name.c_str()));
                complete = false;
            }
        } catch (CException* e) {
            const unsigned long code = LCPTPIPLoadReport::FileErrorCode(e, ERROR_INVALID_DATA);
            e->Delete();
            if (!listCut || i + 1 != files.GetCount()) {  // a cut last name is told with the list
                const std::string shown = path.empty() ? files.GetList().GetStr(i) : path;
                const std::string cause = path.empty() ? LCPTPIPLoadReport::SystemCause(code)
                                                       : LCPTPIPLoadReport::FileCause(path, code);
                Problem(shown, cause + StrFormat(": вместо названия состояния \"%s\"", PlaceholderName(i).c_str()));
                LCPTPIPLoadReport::HolderProblem(
                    stateListPath, LCFileStr::LineOf(lines, i), "состояния", files.GetList().GetStr(i), cause,
                    StrFormat("вместо названия состояния \"%s\"", PlaceholderName(i).c_str()).c_str());
            }
            name = PlaceholderName(i);
            complete = false;
        }
        AddElem(new LCPTPIPState(name));
    }
    return complete;
}

void LCPTPIPStates::Problem(const std::string& path, const std::string& cause)
{
    // Every channel of a type reads the same files: only the open report hears of them.
    if (LCPTPIPLoadReport* report = LCPTPIPLoadReport::Current())
        report->AddFile(path, cause);
}

std::string LCPTPIPStates::GetName(DWORD state) const
{
    if (state < GetCount())
        if (const LCPTPIPState* s = GetState(state))
            return s->GetName();
    return PlaceholderName(state);
}

std::string LCPTPIPStates::PlaceholderName(DWORD state)
{
    return StrFormat("Состояние %u", static_cast<unsigned>(state));
}
