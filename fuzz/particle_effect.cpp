// The particle effect reader: any text is an effect or an error naming the file and the field,
// never a crash; an effect it gives holds only finite numbers and, if any, a PNG image.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "effects/ParticleEffectReader.h"
#include "effects/PngCheck.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const effect = nimbrel::effects::readParticleEffect(text, "fuzz.ped");
    if (!effect) {
        if (!effect.error().starts_with("fuzz.ped: "))
            std::abort();
        return 0;
    }
    auto const& emitter = effect->emitter;
    auto const& cell = emitter.cell;
    for (double const value : { effect->frame.x, effect->frame.y, effect->frame.width, effect->frame.height,
             emitter.position.x, emitter.position.y, cell.color.red, cell.color.alpha, cell.birthRate, cell.velocity,
             cell.yAcceleration, cell.scale, cell.spinRange })
        if (!std::isfinite(value))
            std::abort();
    if (effect->frame.width < 0 || effect->frame.height < 0)
        std::abort();
    if (!cell.imagePng.empty() && !nimbrel::effects::isPngImage(cell.imagePng))
        std::abort();
    return 0;
}
