#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace nimbrel::ui {

enum class EmitterShape { Rectangle, Line, Point };
// Drawing order of the particles; Additive also blends them additively.
enum class EmitterOrder { Unordered, Additive, OldestLast, OldestFirst };

// One kind of particle, with the usual emitter-cell meanings (PROTOCOL.md): seconds, points,
// points per second (squared), radians; each "range" is a random spread, each "speed" a change
// per second.
struct EmitterCell {
    std::string imagePng; // the particle image's PNG bytes; empty for none
    Color color { Color::white() };
    double birthRate { 0 };
    double lifetime { 0 };
    double lifetimeRange { 0 };
    double velocity { 0 };
    double velocityRange { 0 };
    double latitude { 0 };
    double longitude { 0 };
    double xAcceleration { 0 };
    double yAcceleration { 0 };
    double zAcceleration { 0 };
    double redRange { 0 };
    double greenRange { 0 };
    double blueRange { 0 };
    double alphaRange { 0 };
    double redSpeed { 0 };
    double greenSpeed { 0 };
    double blueSpeed { 0 };
    double alphaSpeed { 0 };
    double scale { 1 };
    double scaleRange { 0 };
    double scaleSpeed { 0 };
    double spin { 0 };
    double spinRange { 0 };
    bool operator==(EmitterCell const&) const = default;
};

// A particle emitter with one cell, placed in its view's own coordinates.
struct Emitter {
    EmitterShape shape { EmitterShape::Rectangle };
    EmitterOrder order { EmitterOrder::Unordered };
    Point position;
    Size size;
    EmitterCell cell;
    bool operator==(Emitter const&) const = default;
};

}
