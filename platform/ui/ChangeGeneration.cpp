/*
 * Keeps the counters behind change generations, view ids and animation serials as plain unlocked
 * integers; each one is raised before a new number is returned.
 */
#include "platform/ui/ChangeGeneration.h"

namespace nimbrel::ui {

namespace {
std::uint64_t generation = 1;
int lastViewId = 0;
}

std::uint64_t changeGeneration()
{
    return generation;
}

void noteChange()
{
    ++generation;
}

int nextViewId()
{
    return ++lastViewId;
}

void resetViewIds()
{
    lastViewId = 0;
}

}

namespace nimbrel::ui {

std::uint64_t nextAnimationSerial()
{
    static std::uint64_t last = 0;
    return ++last;
}

}
