#pragma once

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// Pieces the pattern measures share (Recurrence, ClapSimilarity): they compare how a level moves
// from frame to frame, not how loud it is.

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

// Each value minus the mean of the `window` values centred on it (fewer at the ends): what is
// left changes faster than the window, so swells and decays drop out.
std::vector<double> minusMovingAverage(std::vector<double> const& level, std::size_t window);

}
