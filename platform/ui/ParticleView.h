#pragma once

#include <optional>

#include "platform/ui/Emitter.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

// A falling-particle (or any particle) effect: the app describes the emitter, the page runs it.
class ParticleView final : public View {
public:
    static constexpr std::string_view typeName = "ParticleView";
    explicit ParticleView(Rect frame = {});
    std::string_view className() const override { return typeName; }

    std::optional<Emitter> const& emitter() const { return m_emitter; }
    void setEmitter(std::optional<Emitter> emitter);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    nlohmann::json encodeEmitter() const;

    std::optional<Emitter> m_emitter;
};

// Standard base64 with padding (for data: URLs of particle images).
std::string encodeBase64(std::string_view bytes);

}
