/*
 * Asks the system for more descriptors, never fewer: a limit already at the goal stays, a refused
 * raise reports the old one, an unreadable one 0.
 */
#include "platform/web/DescriptorLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace nimbrel::web {

std::uint64_t raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    rlim_t const goal = std::min<rlim_t>(limit.rlim_max, descriptorLimitGoal);
    if (limit.rlim_cur < goal) {
        rlimit raised = limit;
        raised.rlim_cur = goal;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur;
}

}
