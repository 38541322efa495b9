#include "libs/wrenlox/DeviceNames.h"

#include <map>
#include <mutex>

namespace wrenlox {

namespace {
std::mutex g_mutex;
std::map<std::string, std::string>& names()
{
    static std::map<std::string, std::string> map;
    return map;
}
} // namespace

void SetDeviceName(const std::string& id, const std::string& name)
{
    std::lock_guard lock(g_mutex);
    names()[id] = name;
}

std::string DeviceName(const std::string& id)
{
    std::lock_guard lock(g_mutex);
    auto it = names().find(id);
    return it == names().end() ? std::string() : it->second;
}

} // namespace wrenlox
