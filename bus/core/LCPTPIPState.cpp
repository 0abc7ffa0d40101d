#include "bus/core/LCPTPIPState.h"

#include "foundation/LCFileStrFiles.h"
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
        files.GetList().DelEmptyStrs();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    bool complete = true;
    for (DWORD i = 0; i < files.GetCount(); ++i) {
        std::string name;
        try {
            const LCFileStr& file = files.GetFile(i);
            name = file.GetCount() > 0 ? file.GetStr(0) : "";
        } catch (CException* e) {
            e->Delete();
            name = PlaceholderName(i);
            complete = false;
        }
        AddElem(new LCPTPIPState(name));
    }
    return complete;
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
