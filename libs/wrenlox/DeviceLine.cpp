#include "libs/wrenlox/DeviceLine.h"

#include <map>
#include <mutex>

namespace wrenlox {

namespace {
std::mutex g_linesMutex;
std::map<std::string, std::shared_ptr<DeviceLine>>& Lines()
{
    static std::map<std::string, std::shared_ptr<DeviceLine>> lines;
    return lines;
}
} // namespace

std::shared_ptr<DeviceLine> LineOf(const std::string& id)
{
    std::lock_guard lock(g_linesMutex);
    std::shared_ptr<DeviceLine>& line = Lines()[id];
    if (!line)
        line = std::make_shared<DeviceLine>();
    return line;
}

bool ApplyLineFault(const std::string& id, int fault)
{
    const std::shared_ptr<DeviceLine> line = LineOf(id);
    switch (LineFault(fault)) {
    case LineFault::Replug:
        line->pending = int(LineFault::Replug);
        line->busy = false;
        line->unplugged = false;
        return true;
    case LineFault::Unplug:
        line->unplugged = true;
        return true;
    case LineFault::Busy:
        line->busy = true;
        return true;
    case LineFault::FrameTimeout:
    case LineFault::ShortFrame:
    case LineFault::DamagedFrame:
        line->pending = fault;
        return true;
    }
    return false;
}

} // namespace wrenlox
