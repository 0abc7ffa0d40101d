#include "bus/core/LCPTPIPState.h"

#include "bus/core/LCPTPIPLoadReport.h"
#include "foundation/LCFileStr.h"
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

bool LCPTPIPStates::Load(const std::string& stateListPath)
{
    DelAll();
    LCFileStrFiles files(LCFileStr::MODE_CRLF);
    try {
        files.SetFolder(stateListPath);
        files.GetList().Load(stateListPath);
    } catch (CException* e) {
        Problem(stateListPath, LCPTPIPLoadReport::SystemCause(LCPTPIPLoadReport::FileErrorCode(e, ERROR_INVALID_DATA)) +
                                   ": состояния каналов без названий");
        e->Delete();
        return false;
    }
    bool listCut = false;
    const bool names = files.GetList().CheckNameList(listCut);
    if (files.GetCount() == 0)
        Problem(stateListPath, "файл пуст: состояния каналов без названий");
    if (!names) {
        // Lines that are no file names: the list is damaged, its states get no names.
        Problem(stateListPath, "файл повреждён: состояния каналов без названий");
        return false;
    }
    // The last name of a list cut short may be cut too: what it names, and what followed it, may lack.
    bool complete = !listCut;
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
            } else if (bad != LCFileStr::kWhole) {
                // A name without its line end may be cut short: it stays, and the file is named.
                Problem(path, StrFormat(bad == 0 ? "файл прочитан не полностью, название состояния \"%s\" может быть неполным"
                                                 : "файл прочитан не полностью, название состояния \"%s\"",
                                        name.c_str()));
                complete = false;
            }
        } catch (CException* e) {
            if (!listCut || i + 1 != files.GetCount())  // a cut last name is told with the list
                Problem(path.empty() ? files.GetList().GetStr(i) : path,
                        LCPTPIPLoadReport::SystemCause(LCPTPIPLoadReport::FileErrorCode(e, ERROR_INVALID_DATA)) +
                            StrFormat(": вместо названия состояния \"%s\"", PlaceholderName(i).c_str()));
            e->Delete();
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
