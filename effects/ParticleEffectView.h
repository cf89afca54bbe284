#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace nimbrel::ui {
class ParticleView;
}

namespace nimbrel::effects {

// The particle effect view's load-from-file operation: a new view, named after the file, that runs
// the effect described by `fileName` in the resource directory, framed and flipped
// as the file says (ParticleEffectReader.h). The caller puts it into its parent.
//
// A file that cannot be used gives a view without an effect (an empty frame, no emitter) and one
// log line naming the file and the field, so the screen that asked goes on without the effect.
std::shared_ptr<ui::ParticleView> loadParticleEffectView(
    std::filesystem::path const& resourceDirectory, std::string_view fileName);

}
