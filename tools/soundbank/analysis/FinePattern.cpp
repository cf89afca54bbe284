/*
 * Finds a median by partial sorting, and subtracts from each value a centred mean that is cut
 * short at the ends.
 */
#include "tools/soundbank/analysis/FinePattern.h"

#include <algorithm>

namespace nimbrel::soundbank {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    auto const middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::vector<double> minusMovingAverage(std::vector<double> const& level, std::size_t window)
{
    std::vector<double> fine(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
        // The indices are unsigned, so the start is clamped before subtracting. With a window of
        // 25, i = 0 averages 13 values and i = 12 the first full 25.
        std::size_t const from = i >= window / 2 ? i - window / 2 : 0;
        std::size_t const to = std::min(level.size(), i + window / 2 + 1);
        double sum = 0.0;
        for (std::size_t j = from; j < to; ++j)
            sum += level[j];
        fine[i] = level[i] - sum / static_cast<double>(to - from);
    }
    return fine;
}

}
