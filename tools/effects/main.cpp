// nimbrel-effects DIR: writes the main screen's two particle effect description files, "falling
// boxes.ped" (phones) and "falling boxes ipad.ped" (tablets), with their particle image drawn
// here, into DIR; and the images themselves as PNG files under DIR/images, to look at.
//
// The effect: pale streaks of rain falling behind the screen, brightening as they fall and leaving
// at the bottom edge before they die. The view is flipped (the effect's y axis points up), so
// "falling" is the direction -pi/2 and a negative y acceleration. Both files cover the main
// screen's 375 x 667-point container; the tablet's file draws the same streaks from an image of
// twice the pixels at half the scale (a tablet shows the screen about twice as large), a few more
// of them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "effects/PngCheck.h"
#include "effects/PngWriter.h"
#include "tools/common/ToolArguments.h"
#include "tools/effects/StreakTexture.h"

namespace {

namespace fs = std::filesystem;
using nimbrel::effects::encodePng;
using nimbrel::tools::streakTexture;
using nlohmann::ordered_json;

std::string base64(std::string const& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    auto const byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned const group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            text += alphabet[(group >> shift) & 63];
    }
    if (bytes.size() - i == 1) {
        unsigned const group = byte(i) << 16;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += "==";
    } else if (bytes.size() - i == 2) {
        unsigned const group = (byte(i) << 16) | (byte(i + 1) << 8);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

struct Variant {
    char const* file;
    char const* image;
    int pixelsPerPoint;
    double birthRate;
    double scale;
    double scaleRange;
};

ordered_json effect(Variant const& variant, std::string const& png)
{
    double const down = -std::numbers::pi / 2;
    return ordered_json {
        { "version", 1 },
        // The whole 375 x 667 container, centred on its middle.
        { "x", 187.5 },
        { "y", 333.5 },
        { "width", 375 },
        { "height", 667 },
        { "emitterMode", 1 }, // additive: where streaks cross they brighten, as light does
        { "emitterType", 0 }, // rectangle: born anywhere in the area, so the screen fills at once
        { "texture", base64(png) },
        { "color", "#C4D8FF" },
        // Born faint, brightening a little as they fall: no streak pops in or glares.
        { "alpha", 0.16 },
        { "alphaRange", 0.08 },
        { "alphaSpeed", 0.1 },
        { "redRange", 0.06 },
        { "greenRange", 0.04 },
        { "blueRange", 0 },
        { "redSpeed", 0 },
        { "greenSpeed", 0 },
        { "blueSpeed", 0 },
        { "birthRate", variant.birthRate },
        // Slowest case: 240 pt/s for 2 s, with the fall speeding up by 120 pt/s², is 720 pt:
        // every streak has left the 667-point area before it dies.
        { "lifetime", 2.4 },
        { "lifetimeRange", 0.4 },
        { "velocity", 300 },
        { "velocityRange", 60 },
        { "latitude", 0 },
        { "longitude", down },
        { "xAcceleration", 6 },
        { "yAcceleration", -120 },
        { "zAcceleration", 0 },
        { "scale", variant.scale },
        { "scaleRange", variant.scaleRange },
        { "scaleSpeed", 0 },
        { "spin", 0 },
        { "spinRange", 0 },
    };
}

bool writeFile(fs::path const& path, std::string const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "nimbrel-effects: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    auto const arguments = nimbrel::tools::readToolArguments(argc, argv,
        { .name = "nimbrel-effects",
            .operands = "DIR",
            .about = "Writes the main screen's particle effect files and their images into DIR.\n" });
    if (arguments.exitNow)
        return *arguments.exitNow;
    fs::path const dir = arguments.operands.front();
    std::error_code error;
    fs::create_directories(dir / "images", error);

    Variant const variants[] = {
        { "falling boxes.ped", "falling-streak.png", 1, 70, 0.6, 0.25 },
        { "falling boxes ipad.ped", "falling-streak@2x.png", 2, 90, 0.3, 0.12 },
    };
    for (auto const& variant : variants) {
        auto const png = encodePng(streakTexture(variant.pixelsPerPoint));
        if (!nimbrel::effects::isPngImage(png)) {
            std::fprintf(stderr, "nimbrel-effects: the particle image for %s is no PNG\n", variant.file);
            return 1;
        }
        if (!writeFile(dir / "images" / variant.image, png)
            || !writeFile(dir / variant.file, effect(variant, png).dump(1) + "\n"))
            return 1;
    }
    return 0;
}
