/*
 * Turns a particle description into an effect, or into a failure whose message starts with the
 * file name. loadParticleEffect reads the file into memory under a size limit and hands the text
 * to readParticleEffect, which parses it and asks a Fields object for one value after another. Bad
 * values come back from Fields as failures, not exceptions. readParticleEffect keeps the first of
 * them, goes on reading, and decides at the end between the effect and the failure.
 */
#include "effects/ParticleEffectReader.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "effects/PngCheck.h"
#include "effects/TextureBase64.h"
#include "platform/HexDigit.h"

namespace nimbrel::effects {

using nlohmann::json;
using platform::Result;

namespace {

// Effect files are one flat object; anything nested deeper than this is no effect file, and is
// refused before it costs memory in proportion to its depth.
constexpr int deepestNesting = 16;
// Thrown out of the parse callback to stop the parse at once. It does not derive from
// json::exception, so it gets its own handler and message.
struct TooDeep { };

// The position in the table is the number in the file, so 2 gives OldestLast. Reordering the
// entries would change what existing files mean.
constexpr std::array<ui::EmitterOrder, 4> orders {
    ui::EmitterOrder::Unordered,
    ui::EmitterOrder::Additive,
    ui::EmitterOrder::OldestLast,
    ui::EmitterOrder::OldestFirst,
};
constexpr std::array<ui::EmitterShape, 3> shapes {
    ui::EmitterShape::Rectangle,
    ui::EmitterShape::Line,
    ui::EmitterShape::Point,
};

// A value for a message: short texts and numbers as they stand, anything else by its kind.
std::string described(json const& value)
{
    // The limit counts bytes and keeps a whole base64 texture out of a message. The dump writes
    // non-ASCII characters as escapes, and its replace handler keeps bad UTF-8 from throwing here.
    if (value.is_string()) {
        auto const& text = value.get_ref<std::string const&>();
        return text.size() <= 24 ? value.dump(-1, ' ', true, json::error_handler_t::replace) : "a long text";
    }
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return std::string("a JSON ") + value.type_name();
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal number written as text ("12", " -0.5 ", "+3e2"); nothing else may be in the text.
std::optional<double> numberInText(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // std::from_chars takes no leading plus, so one is dropped here; a second one, as in "++5", is
    // refused below.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    // Only digits, a sign, a point and an exponent: no "inf", "nan" or hexadecimal.
    for (char const c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    double value = 0;
    // from_chars stops at the first character it cannot use, hence the test of the end: "1-2"
    // passes the filter above but leaves "-2" over. A value outside double, such as "1e999", comes
    // back as an error.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Typed access to the description's fields; an absent key gives a default, not a failure. The
// object is held by reference, so the parsed document must outlive this reader, while the file
// name is copied.
class Fields {
public:
    Fields(json const& object, std::string_view fileName)
        : m_object(object)
        , m_file(fileName)
    {
    }

    template <typename T> Result<T> fail(std::string_view key, std::string const& what) const
    {
        return Result<T>::failure(m_file + ": \"" + std::string(key) + "\" " + what);
    }

    // A number (or a text holding one) as a double; absent reads as 0.
    Result<double> wide(std::string_view key) const
    {
        auto const found = m_object.find(key);
        if (found == m_object.end())
            return 0.0;
        json const& value = *found;
        if (value.is_number())
            return value.get<double>();
        if (value.is_string()) {
            if (auto const number = numberInText(value.get_ref<std::string const&>()); number && std::isfinite(*number))
                return *number;
        }
        return fail<double>(key, "is " + described(value) + ", not a number");
    }

    // A number in single precision, as the emitter's fields are.
    Result<float> single(std::string_view key) const
    {
        auto const value = wide(key);
        if (!value)
            return Result<float>::failure(value.error());
        // Compared as a double before the cast, because converting a double outside float's range
        // is undefined: 1e39 fails here. The at() below finds its key, since an absent one read as
        // 0 and passed.
        if (std::fabs(*value) > std::numeric_limits<float>::max())
            return fail<float>(key, "is " + described(m_object.at(std::string(key))) + ", too large a number");
        return static_cast<float>(*value);
    }

    // An index into a table of `count` entries, read as an integer (the fraction dropped).
    Result<std::size_t> index(std::string_view key, std::size_t count) const
    {
        auto const value = wide(key);
        if (!value)
            return Result<std::size_t>::failure(value.error());
        // The fraction goes before the range test, so with a count of 4, 3.9 gives 3 and -0.5
        // gives 0, while 4 and -1 fail. An absent key gives entry 0.
        double const whole = std::trunc(*value);
        if (whole < 0 || whole >= static_cast<double>(count))
            return fail<std::size_t>(key,
                "is " + described(m_object.at(std::string(key))) + "; it must be 0 to " + std::to_string(count - 1));
        return static_cast<std::size_t>(whole);
    }

    // "#RRGGBB" in either letter case, each component over 255; absent reads as white.
    Result<ui::Color> colour(std::string_view key, float alpha) const
    {
        auto const found = m_object.find(key);
        if (found == m_object.end())
            return ui::Color::rgb(1, 1, 1, alpha);
        auto const malformed = [&] {
            return fail<ui::Color>(key, "is " + described(*found) + ", not \"#\" and six hexadecimal digits");
        };
        if (!found->is_string())
            return malformed();
        auto const& text = found->get_ref<std::string const&>();
        if (text.size() != 7 || text[0] != '#')
            return malformed();
        std::array<float, 3> components {};
        // The digits of component i stand at 1 + 2i and 2 + 2i, after the "#". "#FF8000" gives
        // 255, 128 and 0, so 1.0, about 0.502 and 0.0.
        for (std::size_t i = 0; i < 3; ++i) {
            int const high = platform::hexDigitValue(text[1 + 2 * i]);
            int const low = platform::hexDigitValue(text[2 + 2 * i]);
            if (high < 0 || low < 0)
                return malformed();
            components[i] = static_cast<float>(high * 16 + low) / 255.0f;
        }
        return ui::Color::rgb(components[0], components[1], components[2], alpha);
    }

    // The PNG bytes of a base64 texture; empty when absent, empty or not a PNG image.
    Result<std::string> image(std::string_view key) const
    {
        auto const found = m_object.find(key);
        if (found == m_object.end())
            return std::string();
        if (!found->is_string())
            return fail<std::string>(key, "is " + described(*found) + ", not a base64 text");
        // Bytes that are no PNG image give an empty string and no failure, so a bad picture leaves
        // the rest of the effect usable.
        auto bytes = decodeTextureBase64(found->get_ref<std::string const&>());
        if (!isPngImage(bytes))
            return std::string();
        return bytes;
    }

private:
    json const& m_object;
    std::string m_file;
};

}

Result<ParticleEffect> readParticleEffect(std::string_view text, std::string_view fileName)
{
    std::string const file(fileName);
    json document;
    try {
        // The outermost value has depth 0, so 16 nested levels pass and the opening bracket of the
        // seventeenth throws, before its contents are parsed.
        document = json::parse(text, [](int depth, json::parse_event_t event, json&) {
            if (depth >= deepestNesting
                && (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start))
                throw TooDeep {};
            return true;
        });
    } catch (TooDeep const&) {
        return Result<ParticleEffect>::failure(
            file + ": nests deeper than " + std::to_string(deepestNesting) + " levels; no effect file does");
    } catch (json::exception const& error) {
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at ...": the tag says nothing to a reader.
        if (auto const end = message.find("] "); message.starts_with('[') && end != std::string::npos)
            message.erase(0, end + 2);
        return Result<ParticleEffect>::failure(file + ": not JSON (" + message + ")");
    }
    if (!document.is_object())
        return Result<ParticleEffect>::failure(
            file + ": holds a JSON " + document.type_name() + ", not an object of effect fields");

    Fields const fields(document, fileName);
    ParticleEffect effect;
    // Every field is read before any failure is returned, in the file's own order of meaning:
    // the first failing field is the one reported.
    std::optional<std::string> failure;
    // Keeps the first message and gives 0 for a failed field, so the reads below need no checks of
    // their own. That 0 does not reach the caller, because a recorded failure replaces the effect
    // at the end.
    auto number = [&](std::string_view key) -> float {
        auto const value = fields.single(key);
        if (!value && !failure)
            failure = value.error();
        return value ? *value : 0.0f;
    };

    float const x = number("x");
    float const y = number("y");
    float const width = number("width");
    float const height = number("height");
    // Tested only while nothing has failed, so an earlier message is not overwritten. Zero is
    // allowed.
    if (!failure && width < 0)
        failure = fields.fail<float>("width", "is negative").error();
    if (!failure && height < 0)
        failure = fields.fail<float>("height", "is negative").error();
    // The effect area: a width x height rectangle centred on (x, y), in single precision.
    effect.frame = { x - width / 2.0f, y - height / 2.0f, width, height };
    effect.transform = ui::Transform::scale(1, -1);

    auto& emitter = effect.emitter;
    // In the view's own coordinates, so x and y play no part. With x 100, y 50, width 40 and
    // height 20, the frame is (80, 40, 40, 20) and the emitter sits at (20, 10).
    emitter.position = { width / 2.0f, height / 2.0f };
    emitter.size = { width, height };
    if (auto const order = fields.index("emitterMode", orders.size()); order)
        emitter.order = orders[*order];
    else if (!failure)
        failure = order.error();
    if (auto const shape = fields.index("emitterType", shapes.size()); shape)
        emitter.shape = shapes[*shape];
    else if (!failure)
        failure = shape.error();

    auto& cell = emitter.cell;
    if (auto image = fields.image("texture"); image)
        cell.imagePng = std::move(*image);
    else if (!failure)
        failure = image.error();
    // Read before the colour, which carries it as its fourth component, also when "color" is
    // absent and reads as white.
    float const alpha = number("alpha");
    if (auto const colour = fields.colour("color", alpha); colour)
        cell.color = *colour;
    else if (!failure)
        failure = colour.error();
    cell.birthRate = number("birthRate");
    cell.lifetime = number("lifetime");
    cell.lifetimeRange = number("lifetimeRange");
    cell.velocity = number("velocity");
    cell.velocityRange = number("velocityRange");
    cell.latitude = number("latitude");
    cell.longitude = number("longitude");
    cell.xAcceleration = number("xAcceleration");
    cell.yAcceleration = number("yAcceleration");
    cell.zAcceleration = number("zAcceleration");
    cell.redRange = number("redRange");
    cell.greenRange = number("greenRange");
    cell.blueRange = number("blueRange");
    cell.alphaRange = number("alphaRange");
    cell.redSpeed = number("redSpeed");
    cell.greenSpeed = number("greenSpeed");
    cell.blueSpeed = number("blueSpeed");
    cell.alphaSpeed = number("alphaSpeed");
    cell.scale = number("scale");
    cell.scaleRange = number("scaleRange");
    cell.scaleSpeed = number("scaleSpeed");
    cell.spin = number("spin");
    cell.spinRange = number("spinRange");

    if (failure)
        return Result<ParticleEffect>::failure(*failure);
    return effect;
}

Result<ParticleEffect> loadParticleEffect(std::filesystem::path const& resourceDirectory, std::string_view fileName)
{
    std::string const file(fileName);
    auto const path = resourceDirectory / file;
    auto const unusable = [&](std::string const& why) { return Result<ParticleEffect>::failure(file + ": " + why); };

    // Non-blocking, so a FIFO in the file's place cannot stall the main thread.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return unusable(std::string("cannot be read (") + std::strerror(errno) + ") in " + resourceDirectory.string());
    struct stat status { };
    // Opening a directory for reading can succeed, so the kind is checked here. Asking the open
    // descriptor, not the path, means the file checked is the file read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return unusable("is not a regular file");
    }
    // Tested before the string below is allocated; a file of exactly the limit passes.
    if (static_cast<std::uint64_t>(status.st_size) > largestEffectFile) {
        ::close(fd);
        return unusable("is larger than " + std::to_string(largestEffectFile / (1024 * 1024)) + " MB");
    }
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so the loop goes on until the text is full. A
    // call interrupted by a signal is repeated; 0 means the file has become shorter since fstat.
    while (done < text.size()) {
        auto const got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    int const readError = done < text.size() ? errno : 0;
    ::close(fd);
    if (done < text.size())
        return unusable(
            std::string("cannot be read (") + (readError ? std::strerror(readError) : "shorter than its size") + ")");
    return readParticleEffect(text, fileName);
}

}
