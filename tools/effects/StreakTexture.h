#pragma once

#include "effects/PngWriter.h"

namespace nimbrel::tools {

// A soft rain streak, white with its shape in the alpha channel, `pixelsPerPoint` times the size
// of a 4 x 40-point streak: a bright rounded head at the top of the image and a tail fading out
// below it. The effect's view is flipped vertically, so on screen the head leads downwards.
effects::RgbaImage streakTexture(int pixelsPerPoint);

}
