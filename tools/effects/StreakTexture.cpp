#include "tools/effects/StreakTexture.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::tools {

effects::RgbaImage streakTexture(int pixelsPerPoint)
{
    int const scale = std::max(1, pixelsPerPoint);
    effects::RgbaImage image;
    image.width = 4 * scale;
    image.height = 40 * scale;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height) * 4, 255);

    double const centre = image.width / 2.0;
    double const sigma = 0.55 * scale; // across the streak, in pixels
    for (int y = 0; y < image.height; ++y) {
        // Along the streak, 0 at the head and 1 at the tail's end: a quick rise into the head,
        // then a fade that is slow at first and soft at the end.
        double const v = (y + 0.5) / image.height;
        double const rise = std::clamp(v / 0.06, 0.0, 1.0);
        double const along = rise * rise * (3 - 2 * rise) * std::pow(1 - v, 1.6);
        for (int x = 0; x < image.width; ++x) {
            double const d = (x + 0.5 - centre) / sigma;
            double const across = std::exp(-0.5 * d * d);
            auto const alpha = static_cast<int>(std::lround(255 * along * across));
            image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3]
                = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
        }
    }
    return image;
}

}
