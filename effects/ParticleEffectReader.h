#pragma once

#include <filesystem>
#include <string_view>

#include "platform/Result.h"
#include "platform/ui/Emitter.h"
#include "platform/ui/Geometry.h"

namespace nimbrel::effects {

// A particle effect as its description file gives it: where the effect's view goes in its parent,
// the view's transform, and the one emitter the view runs (in the view's own coordinates).
struct ParticleEffect {
    ui::Rect frame;
    ui::Transform transform;
    ui::Emitter emitter;
    bool operator==(ParticleEffect const&) const = default;
};

// The largest description file read; the phone's and tablet's files are a few kilobytes.
constexpr std::size_t largestEffectFile = 4 * 1024 * 1024;

// Reads a particle effect description: a JSON object whose keys set the effect area ("x", "y",
// "width", "height": a width x height rectangle centred on (x, y) in the parent), the emitter
// ("emitterMode": 0 unordered, 1 additive, 2 oldest last, 3 oldest first; "emitterType": 0
// rectangle, 1 line, 2 point) and its one cell (the emitter cell's fields under their own names,
// "color" as "#RRGGBB" with "alpha", and "texture", a base64 PNG image).
//
// Numbers may be JSON numbers or texts that hold one; they are read in single precision. A missing
// number reads as 0, a missing "color" as white and a missing, empty or undecodable "texture" as no
// image. Other keys are ignored. The view is flipped vertically (x scale 1, y scale -1), so the
// effect's own y axis points up on screen; the emitter sits at the view's centre and covers it.
//
// A text that is not a JSON object, a value of the wrong kind, a number outside single precision,
// an index outside its range, a negative width or height, or a "color" that is not "#" and six
// hexadecimal digits fails with a message naming `fileName` and the field.
platform::Result<ParticleEffect> readParticleEffect(std::string_view text, std::string_view fileName);

// The same for the file `fileName` in `resourceDirectory`; a missing, unreadable, non-regular or
// oversized file fails with a message naming it.
platform::Result<ParticleEffect> loadParticleEffect(
    std::filesystem::path const& resourceDirectory, std::string_view fileName);

}
