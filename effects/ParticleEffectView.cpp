/*
 * Builds a particle view from a description file and still returns a view when the file cannot be
 * used.
 */
#include "effects/ParticleEffectView.h"

#include <string>

#include "effects/ParticleEffectReader.h"
#include "platform/log/Log.h"
#include "platform/ui/ParticleView.h"

namespace nimbrel::effects {

std::shared_ptr<ui::ParticleView> loadParticleEffectView(
    std::filesystem::path const& resourceDirectory, std::string_view fileName)
{
    auto view = std::make_shared<ui::ParticleView>();
    view->setName(std::string(fileName));
    view->setTransform(ui::Transform::scale(1, -1));
    auto const effect = loadParticleEffect(resourceDirectory, fileName);
    // The name and the flip are already set, so a failed load still returns a named, flipped view,
    // without frame or emitter.
    if (!effect) {
        platform::log("The particle effect is left out: " + platform::escapedForLog(effect.error()));
        return view;
    }
    view->setFrame(effect->frame);
    view->setTransform(effect->transform);
    view->setEmitter(effect->emitter);
    return view;
}

}
