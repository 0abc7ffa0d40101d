// The rights model until the rights library is linked: the default database's default user (every
// right but administration), and a refusal of any rights file it cannot read.
#include <array>

#include "platform/PlatformFile.h"
#include "workstation/WSRights.h"

namespace {

struct RightRow {
    int id;
    const char* name;
};
constexpr std::array<RightRow, 8> kRights{{{1, "Права доступа"},
                                           {3, "Настройка периферийных устройств"},
                                           {4, "Управление выходными реле"},
                                           {5, "Постановка на охрану/снятие с охраны"},
                                           {8, "Приём тревожных сообщений"},
                                           {6, "Просмотр архива"},
                                           {7, "Печать архива"},
                                           {2, "Завершение работы"}}};

class DefaultRights : public WSRights {
public:
    bool HasRight(int right) override { return right >= 2 && right <= 8; }
    std::string GetRightName(int right) override
    {
        for (const RightRow& r : kRights)
            if (r.id == right)
                return r.name;
        return {};
    }
};

}  // namespace

std::unique_ptr<WSRights> WSOpenRights(const std::string& path, std::string& error)
{
    error.clear();
    if (PlatformPathExists(path)) {
        error = "Файл базы данных системы прав доступа имеет неправильный формат или повреждён.\n\n";
        return nullptr;
    }
    return std::make_unique<DefaultRights>();
}
