#pragma once

#include <cstdint>

namespace nimbrel::web {

// Raises the process's soft limit on open descriptors toward its hard limit (up to
// descriptorLimitGoal) and returns the soft limit in force afterwards. Every connection to the
// page server is a descriptor; the soft limit many systems start with (1,024) is reached by one
// host on the network holding connections open, while the hard limit is usually far higher.
std::uint64_t raiseDescriptorLimit();

// Plenty for every page and connection the app serves; nothing here uses select(), whose sets
// stop at 1,024.
inline constexpr std::uint64_t descriptorLimitGoal = 65536;

}
