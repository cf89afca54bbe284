/*
 * Holds an optional particle emitter and turns it into the JSON value of the view's "emitter"
 * property. setEmitter stores the description and reports the change; encodeEmitter later reads it
 * through the property table, writing enum values as names and the particle image as a base64 data
 * URL. Nothing here simulates or draws particles.
 */
#include "platform/ui/ParticleView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

using nlohmann::json;

ParticleView::ParticleView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

// Replaces the whole description, so a caller that wants to alter one field passes a full copy;
// nullopt removes the emitter.
void ParticleView::setEmitter(std::optional<Emitter> emitter)
{
    m_emitter = std::move(emitter);
    changed();
}

std::string encodeBase64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters for each started group of three bytes, by integer division: 5 bytes give (5
    // + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Plain char may be signed; without the cast a byte of 0x80 or more could shift to a
        // negative index into the alphabet.
        auto const a = static_cast<unsigned char>(bytes[i]);
        auto const b = static_cast<unsigned char>(bytes[i + 1]);
        auto const c = static_cast<unsigned char>(bytes[i + 2]);
        // Three bytes are cut into four 6-bit indices: "Man" is 77, 97, 110, which gives 19, 22,
        // 5, 46 and so "TWFu".
        text += alphabet[a >> 2];
        text += alphabet[((a & 3) << 4) | (b >> 4)];
        text += alphabet[((b & 15) << 2) | (c >> 6)];
        text += alphabet[c & 63];
    }
    // One byte left over fills two characters, the second padded with zero bits: "M" becomes
    // "TQ==".
    if (i + 1 == bytes.size()) {
        auto const a = static_cast<unsigned char>(bytes[i]);
        text += alphabet[a >> 2];
        text += alphabet[(a & 3) << 4];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left over fill three characters: "Ma" becomes "TWE=".
        auto const a = static_cast<unsigned char>(bytes[i]);
        auto const b = static_cast<unsigned char>(bytes[i + 1]);
        text += alphabet[a >> 2];
        text += alphabet[((a & 3) << 4) | (b >> 4)];
        text += alphabet[(b & 15) << 2];
        text += '=';
    }
    return text;
}

static char const* shapeName(EmitterShape shape)
{
    switch (shape) {
    case EmitterShape::Rectangle:
        return "rectangle";
    case EmitterShape::Line:
        return "line";
    case EmitterShape::Point:
        return "point";
    }
    // Reached only by a value outside the enumerators; having no default case lets compilers warn
    // when a new shape is not handled.
    return "rectangle";
}

static char const* orderName(EmitterOrder order)
{
    switch (order) {
    case EmitterOrder::Unordered:
        return "unordered";
    case EmitterOrder::Additive:
        return "additive";
    case EmitterOrder::OldestLast:
        return "oldestLast";
    case EmitterOrder::OldestFirst:
        return "oldestFirst";
    }
    return "unordered";
}

json ParticleView::encodeEmitter() const
{
    // Without an emitter the property is still sent, as null.
    if (!m_emitter)
        return nullptr;
    auto const& cell = m_emitter->cell;
    // PNG data is not valid UTF-8, which JSON strings must be, so the bytes travel as base64. An
    // empty image becomes null, not a data URL without content.
    json image = cell.imagePng.empty() ? json(nullptr) : json("data:image/png;base64," + encodeBase64(cell.imagePng));
    return json {
        { "shape", shapeName(m_emitter->shape) },
        { "order", orderName(m_emitter->order) },
        { "position", encodePoint(m_emitter->position) },
        { "size", json::array({ m_emitter->size.width, m_emitter->size.height }) },
        { "cell",
            json {
                { "image", image },
                { "color", encodeColor(cell.color) },
                { "birthRate", cell.birthRate },
                { "lifetime", cell.lifetime },
                { "lifetimeRange", cell.lifetimeRange },
                { "velocity", cell.velocity },
                { "velocityRange", cell.velocityRange },
                { "latitude", cell.latitude },
                { "longitude", cell.longitude },
                { "xAcceleration", cell.xAcceleration },
                { "yAcceleration", cell.yAcceleration },
                { "zAcceleration", cell.zAcceleration },
                { "redRange", cell.redRange },
                { "greenRange", cell.greenRange },
                { "blueRange", cell.blueRange },
                { "alphaRange", cell.alphaRange },
                { "redSpeed", cell.redSpeed },
                { "greenSpeed", cell.greenSpeed },
                { "blueSpeed", cell.blueSpeed },
                { "alphaSpeed", cell.alphaSpeed },
                { "scale", cell.scale },
                { "scaleRange", cell.scaleRange },
                { "scaleSpeed", cell.scaleSpeed },
                { "spin", cell.spin },
                { "spinRange", cell.spinRange },
            } },
    };
}

PropertyTable const& ParticleView::classProperties()
{
    // The emitter is set by the screens in code; layouts only place the view.
    static PropertyTable const table(&View::classProperties(),
        {
            PropertyOf<ParticleView>::readOnly(
                "emitter", [](ParticleView const& view) { return view.encodeEmitter(); }),
        });
    return table;
}

}
