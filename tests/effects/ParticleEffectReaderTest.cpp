/*
 * Tests that reading a JSON description of a particle effect gives the right emitter values, and
 * that bad input gives an error naming the file and the field. The checks go in the order the data
 * travels: base64 text to bytes, bytes to an accepted or refused PNG, JSON to an effect, and last
 * files on disk. Small helpers build the input in memory, and the later tests use the decoder and
 * the PNG check as tools, so a failure in the early tests can cause failures further down. Most
 * tests are tables of cases in which an empty optional means that reading must fail. The final
 * test checks the physics of the resource files themselves, not the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effects/ParticleEffectReader.h"
#include "effects/PngCheck.h"
#include "effects/PngWriter.h"
#include "effects/TextureBase64.h"

namespace nimbrel::effects {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ui::EmitterCell;
using ui::EmitterOrder;
using ui::EmitterShape;

// A widely used 1 x 1 PNG, as other programs write it (deflate-compressed, padded base64).
constexpr std::string_view onePixelPng
    = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Gives a 3 x 2 image of four bytes per pixel, each byte 200, as PNG bytes. Several tests cut,
// patch or encode the result, so they rely on its chunk layout.
std::string smallPng()
{
    RgbaImage image { 3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200) };
    return encodePng(image);
}

// Encodes bytes as padded standard base64, independently of the decoder under test. Three bytes
// form a 24-bit group that is read out as four symbols of six bits; a short last group is filled
// with zero bits. "Ma" becomes the group 0x4D6100, whose symbols 19, 22 and 4 give "TWE", and the
// fourth place becomes "=".
std::string encoded(std::string const& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        std::size_t const n = std::min<std::size_t>(3, bytes.size() - i);
        // The cast through unsigned char matters where char is signed: a byte such as 0x89 would
        // otherwise be sign-extended and overwrite the bytes already in the group.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes need n + 1 symbols, hence k <= n: one byte gives two symbols and two "=", three
        // bytes give four symbols and no padding.
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// Passes a document through the reader as text, under the fixed name that the expected errors
// begin with. dump() throws on strings that are not valid UTF-8 and always writes well-formed
// JSON, so malformed texts have to go to readParticleEffect directly.
platform::Result<ParticleEffect> readJson(json const& document)
{
    return readParticleEffect(document.dump(), "test.ped");
}

// ---- The texture's base64 ----

TEST(TextureBase64Test, DecodesByTheForgivingRules)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // A symbol carries six bits, which is why a lone final one cannot make a byte. In "+/+/" the
    // values 62, 63, 62, 63 join to 24 bits that split into FB FF BF, so this row covers the last
    // two symbols of the alphabet and bytes above 0x7F.
    std::vector<Case> const cases {
        { "TWFu", "Man" },
        { "TWE=", "Ma" },
        { "TWE", "Ma" }, // a final group of three symbols: two bytes, padded or not
        { "TQ==", "M" },
        { "TQ", "M" }, // a final group of two: one byte
        { "TWFuT", "Man" }, // a final lone symbol is dropped
        { "T", "" },
        { "T W\nF\r\tu", "Man" }, // spaces and line breaks are skipped
        { "TW=Fu", "Man" }, // so is "=" wherever it stands
        { "T-W_F.u!", "Man" }, // and every character outside the alphabet (URL-safe symbols too)
        { "+/+/", "\xFB\xFF\xBF" },
        { "AAAA", std::string(3, '\0') },
        { "", "" },
        { "====", "" },
        { "TWFu\xC3\xA9", "" }, // any non-ASCII character: no bytes at all
        { "\xE2\x80\x83TWFu", "" },
    };
    // The last argument of dump makes it escape non-ASCII characters, so the failure message stays
    // plain ASCII even for the rows that contain them.
    for (auto const& c : cases)
        EXPECT_EQ(decodeTextureBase64(c.text), c.bytes) << "text: " << json(c.text).dump(-1, ' ', true);
}

TEST(TextureBase64Test, ATextBrokenIntoLinesOfAnyLengthDecodesLikeThePaddedOne)
{
    for (auto const& png : { decodeTextureBase64(onePixelPng), smallPng() }) {
        std::string const padded = encoded(png);
        // Checks the helper and the decoder against each other first; the broken-up texts below
        // mean nothing if the unbroken one does not come back whole.
        ASSERT_EQ(decodeTextureBase64(padded), png);
        std::string unpadded = padded;
        std::erase(unpadded, '=');
        // 64, 76 and 1000 are multiples of four, so their breaks fall between groups of symbols;
        // the shorter lengths also put breaks inside a group, where a decoder working line by line
        // would go wrong.
        for (std::size_t lineLength : { 1, 2, 3, 5, 7, 64, 76, 1000 }) {
            for (std::string const& text : { padded, unpadded }) {
                std::string broken;
                // Odd lengths get CR LF and even ones LF alone. The last line gets its break too,
                // so trailing line ends are covered as well.
                for (std::size_t i = 0; i < text.size(); i += lineLength)
                    broken += text.substr(i, lineLength) + (lineLength % 2 ? "\r\n" : "\n");
                EXPECT_EQ(decodeTextureBase64(broken), png) << "lines of " << lineLength;
            }
        }
    }
}

// ---- The PNG check ----

TEST(PngCheckTest, AcceptsWellFormedImagesAndRefusesBrokenOnes)
{
    // The undamaged image must pass before the table starts, or the refused rows could be refused
    // for a reason other than their own damage.
    std::string const good = smallPng();
    ASSERT_TRUE(isPngImage(good));
    ASSERT_TRUE(isPngImage(decodeTextureBase64(onePixelPng)));

    // Offsets in `good`: signature 0-7, IHDR 8-32 (data 16-28), IDAT from 33, IEND the last 12.
    auto const withByte = [&](std::size_t at, char value) {
        // Patches a copy and leaves the checksum as it was, so a changed byte inside a chunk no
        // longer matches it.
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // A chunk spliced in before IEND, with a correct checksum.
    auto const withChunk = [&](std::string const& type, std::string const& data) {
        // A chunk is a length, a type, the data and a checksum. The length counts the data only
        // and is written most significant byte first.
        std::string chunk;
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += static_cast<char>((data.size() >> shift) & 0xFF);
        chunk += type + data;
        // The checksum covers the type and the data but not the length. It has to be right here,
        // or the chunk would be refused for its checksum and not judged by its type.
        auto const crc = pngCrc32(type + data);
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += static_cast<char>((crc >> shift) & 0xFF);
        auto bytes = good;
        // IEND has no data, so it takes 12 bytes: four each for length, type and checksum.
        // Inserting that far from the end puts the new chunk directly before it.
        bytes.insert(bytes.size() - 12, chunk);
        return bytes;
    };
    // An IHDR with other fields, its checksum made right.
    auto const withHeader = [&](std::size_t field, char value) {
        // The field is an offset into the 13 bytes of IHDR data: 0-3 width, 4-7 height, 8 bit
        // depth, 9 colour type, 12 interlace method. Field 3 is the low byte of the width, so
        // setting it to 0 turns width 3 into width 0.
        auto bytes = withByte(16 + field, value);
        // Type and data together are the 17 bytes from offset 12 to 28, and their checksum sits at
        // 29 to 32. Renewing it makes the changed field the only thing wrong.
        auto const crc = pngCrc32(bytes.substr(12, 17));
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        return bytes;
    };

    struct Case {
        char const* what;
        std::string bytes;
        bool png;
    };
    // PNG marks a chunk as critical by an upper-case first letter, so "ABCD" must be refused while
    // "abCD" may be skipped. The text chunk's data is built with an explicit length of 12, because
    // a plain C string would end at the zero byte after "Comment".
    std::vector<Case> const cases {
        { "nothing", "", false },
        { "the signature alone", good.substr(0, 8), false },
        { "a GIF", "GIF89a\x01\x00\x01\x00", false },
        { "cut short", good.substr(0, good.size() - 1), false },
        { "without IEND", good.substr(0, good.size() - 12), false },
        { "a damaged pixel", withByte(50, static_cast<char>(good[50] ^ 1)), false },
        { "a damaged checksum", withByte(good.size() - 1, static_cast<char>(good.back() ^ 1)), false },
        { "no width", withHeader(3, 0), false },
        { "RGBA at 4 bits", withHeader(8, 4), false },
        { "a palette image without a palette", withHeader(9, 3), false },
        { "interlace method 2", withHeader(12, 2), false },
        { "an unknown critical chunk", withChunk("ABCD", "x"), false },
        { "an unknown ancillary chunk", withChunk("abCD", "x"), true },
        { "a text chunk", withChunk("tEXt", std::string("Comment\0rain", 12)), true },
        { "bytes after IEND", good + "trailing", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(isPngImage(c.bytes), c.png) << c.what;
}

// ---- The reader ----

TEST(ParticleEffectReaderTest, TheEffectAreaIsCentredOnXYAndTheViewIsFlipped)
{
    // nlohmann::json makes an object out of a braced list whose elements are all pairs starting
    // with a string. The origin is the centre less half the size: 160 - 320 / 2 = 0 and 240 - 480
    // / 2 = 0.
    auto const effect = readJson({ { "x", 160 }, { "y", 240 }, { "width", 320 }, { "height", 480 } });
    ASSERT_TRUE(effect) << effect.error();
    EXPECT_EQ(effect->frame, (ui::Rect { 0, 0, 320, 480 }));
    EXPECT_EQ(effect->emitter.position, (ui::Point { 160, 240 }));
    EXPECT_EQ(effect->emitter.size, (ui::Size { 320, 480 }));
    // y scale -1: the effect's own y axis points up on screen.
    EXPECT_EQ(effect->transform, ui::Transform::scale(1, -1));

    // Single precision: 16777217 is 16777216 as a float, so the origin is 16777215, not 16777216.
    auto const far = readJson({ { "x", 16777217 }, { "y", "0.1" }, { "width", 2 }, { "height", 0.2 } });
    ASSERT_TRUE(far) << far.error();
    EXPECT_EQ(far->frame.x, 16777215.0);
    // 0.2f is exactly twice 0.1f, so the expected origin is 0. Mixing precisions would show: 0.1f
    // less the double 0.1 leaves about 1.5e-9.
    EXPECT_EQ(far->frame.y, static_cast<double>(0.1f - 0.2f / 2.0f));
    EXPECT_EQ(far->emitter.position.y, static_cast<double>(0.1f));
}

TEST(ParticleEffectReaderTest, EveryCellFieldIsReadIntoItsOwnPlace)
{
    // Each field a different value, so a key read into the wrong place shows.
    std::vector<std::pair<char const*, double EmitterCell::*>> const fields {
        { "birthRate", &EmitterCell::birthRate },
        { "lifetime", &EmitterCell::lifetime },
        { "lifetimeRange", &EmitterCell::lifetimeRange },
        { "velocity", &EmitterCell::velocity },
        { "velocityRange", &EmitterCell::velocityRange },
        { "latitude", &EmitterCell::latitude },
        { "longitude", &EmitterCell::longitude },
        { "xAcceleration", &EmitterCell::xAcceleration },
        { "yAcceleration", &EmitterCell::yAcceleration },
        { "zAcceleration", &EmitterCell::zAcceleration },
        { "redRange", &EmitterCell::redRange },
        { "greenRange", &EmitterCell::greenRange },
        { "blueRange", &EmitterCell::blueRange },
        { "alphaRange", &EmitterCell::alphaRange },
        { "redSpeed", &EmitterCell::redSpeed },
        { "greenSpeed", &EmitterCell::greenSpeed },
        { "blueSpeed", &EmitterCell::blueSpeed },
        { "alphaSpeed", &EmitterCell::alphaSpeed },
        { "scale", &EmitterCell::scale },
        { "scaleRange", &EmitterCell::scaleRange },
        { "scaleSpeed", &EmitterCell::scaleSpeed },
        { "spin", &EmitterCell::spin },
        { "spinRange", &EmitterCell::spinRange },
    };
    // Keys outside the table above, even one holding a nested object, must not make the read fail.
    json document { { "version", 3 }, { "unknownKey", { { "nested", true } } } };
    // The values run from -0.25 to 21.75 in steps of 1 and skip 0, which is what a missing field
    // reads as, so a key that is not read at all shows up too.
    for (std::size_t i = 0; i < fields.size(); ++i)
        document[fields[i].first] = -0.25 + static_cast<double>(i); // halves: exact in single precision
    auto const effect = readJson(document);
    ASSERT_TRUE(effect) << effect.error();
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(effect->emitter.cell.*(fields[i].second), -0.25 + static_cast<double>(i)) << fields[i].first;

    // Every one of them missing reads as 0 (scale too: a missing scale draws nothing).
    auto const empty = readJson(json::object());
    ASSERT_TRUE(empty) << empty.error();
    // Asks for exactly 0.0, so a field given some other default in the reader fails here under its
    // own key.
    for (auto const& [key, member] : fields)
        EXPECT_EQ(empty->emitter.cell.*member, 0.0) << key;
    EXPECT_EQ(empty->frame, (ui::Rect {}));
    EXPECT_EQ(empty->emitter.order, EmitterOrder::Unordered);
    EXPECT_EQ(empty->emitter.shape, EmitterShape::Rectangle);
    EXPECT_TRUE(empty->emitter.cell.imagePng.empty());
    EXPECT_EQ(empty->emitter.cell.color, ui::Color::rgb(1, 1, 1, 0)) << "white, at the missing alpha's 0";
}

TEST(ParticleEffectReaderTest, NumbersMayBeTextsHoldingANumberAndAnythingElseNamesTheField)
{
    struct Case {
        json value;
        std::optional<double> read; // nullopt: an error naming "velocity"
    };
    // Being too small and being too large are treated differently: 1e-50 rounds to 0, but 1e39
    // exceeds the largest float, about 3.4e38, and is an error. A null is an error as well,
    // although leaving the key out reads as 0.
    std::vector<Case> const cases {
        { 7, 7.0 },
        { -12.5, -12.5 },
        { "12", 12.0 },
        { " -0.5 ", -0.5 },
        { "+3e2", 300.0 },
        { ".5", 0.5 },
        { "0.1", static_cast<double>(0.1f) }, // single precision
        { 1e-50, 0.0 }, // too small for a float: 0
        { "12abc", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "++1", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "0x10", std::nullopt },
        { "1e39", std::nullopt }, // beyond single precision
        { 1e300, std::nullopt },
        { true, std::nullopt },
        { nullptr, std::nullopt },
        { json::array({ 1 }), std::nullopt },
        { json::object(), std::nullopt },
    };
    for (auto const& c : cases) {
        auto const effect = readJson({ { "velocity", c.value } });
        // Tests whether a value is expected, not whether it is nonzero: the 1e-50 row expects 0.0
        // and still belongs in this branch.
        if (c.read) {
            ASSERT_TRUE(effect) << c.value.dump() << ": " << effect.error();
            EXPECT_EQ(effect->emitter.cell.velocity, *c.read) << c.value.dump();
        } else {
            ASSERT_FALSE(effect) << c.value.dump();
            EXPECT_TRUE(effect.error().starts_with("test.ped: \"velocity\" ")) << effect.error();
        }
    }
}

TEST(ParticleEffectReaderTest, IndexFieldsPickModeAndShapeAndRefuseValuesOutsideTheirTables)
{
    struct Case {
        json mode;
        json type;
        std::optional<EmitterOrder> order; // nullopt: an error
        std::optional<EmitterShape> shape;
    };
    // Each failing row has just one bad field, so the error can be tied to it. 1e10 does not fit a
    // 32-bit integer and must be refused like any other value outside the table, not wrapped into
    // it.
    std::vector<Case> const cases {
        { 0, 0, EmitterOrder::Unordered, EmitterShape::Rectangle },
        { 1, 1, EmitterOrder::Additive, EmitterShape::Line },
        { 2, 2, EmitterOrder::OldestLast, EmitterShape::Point },
        { 3, "1", EmitterOrder::OldestFirst, EmitterShape::Line },
        { "2", 2.9, EmitterOrder::OldestLast, EmitterShape::Point }, // read as integers: fractions dropped
        { 4, 0, std::nullopt, EmitterShape::Rectangle },
        { -1, 0, std::nullopt, EmitterShape::Rectangle },
        { 1e10, 0, std::nullopt, EmitterShape::Rectangle },
        { 0, 3, EmitterOrder::Unordered, std::nullopt },
        { 0, "point", EmitterOrder::Unordered, std::nullopt },
    };
    for (auto const& c : cases) {
        auto const effect = readJson({ { "emitterMode", c.mode }, { "emitterType", c.type } });
        std::string const label = c.mode.dump() + ", " + c.type.dump();
        if (c.order && c.shape) {
            ASSERT_TRUE(effect) << label << ": " << effect.error();
            EXPECT_EQ(effect->emitter.order, *c.order) << label;
            EXPECT_EQ(effect->emitter.shape, *c.shape) << label;
        } else {
            ASSERT_FALSE(effect) << label;
            // A row that has an order but no shape fails on its type; otherwise the mode is to
            // blame. The row with mode 4 and type 0 therefore expects "emitterMode".
            std::string const field = c.order ? "\"emitterType\"" : "\"emitterMode\"";
            EXPECT_TRUE(effect.error().starts_with("test.ped: " + field)) << effect.error();
        }
    }
    EXPECT_EQ(readJson({ { "emitterMode", 4 } }).error(), "test.ped: \"emitterMode\" is 4; it must be 0 to 3");
    EXPECT_EQ(readJson({ { "emitterType", -1 } }).error(), "test.ped: \"emitterType\" is -1; it must be 0 to 2");
}

TEST(ParticleEffectReaderTest, ColourIsHashAndThreeHexPairsOverAlpha)
{
    struct Case {
        json color;
        std::optional<ui::Color> read; // nullopt: an error naming "color"
    };
    // Each pair is divided by 255: 0x80 is 128, or about 0.502, and C4 and D8 are 196 and 216. The
    // number 0xFF8000 is refused although it holds the same digits, because a colour has to be a
    // text.
    std::vector<Case> const cases {
        { "#FF8000", ui::Color::rgb(1, 128 / 255.0f, 0, 0.5f) },
        { "#ff8000", ui::Color::rgb(1, 128 / 255.0f, 0, 0.5f) },
        { "#c4D8fF", ui::Color::rgb(196 / 255.0f, 216 / 255.0f, 1, 0.5f) },
        { "#000000", ui::Color::rgb(0, 0, 0, 0.5f) },
        { "FF8000", std::nullopt },
        { "#FF800", std::nullopt },
        { "#FF80000", std::nullopt },
        { "#FF8000 ", std::nullopt },
        { "#GG8000", std::nullopt },
        { "#-F8000", std::nullopt }, // a sign, which a scanf would have taken
        { "# F8000", std::nullopt },
        { "#0x8000", std::nullopt },
        { "", std::nullopt },
        { 0xFF8000, std::nullopt },
        { nullptr, std::nullopt },
    };
    for (auto const& c : cases) {
        // Alpha 0.5 is neither the 0 of a missing alpha nor fully opaque, so the check proves that
        // it comes from its own field.
        auto const effect = readJson({ { "color", c.color }, { "alpha", 0.5 } });
        if (c.read) {
            ASSERT_TRUE(effect) << c.color.dump() << ": " << effect.error();
            EXPECT_EQ(effect->emitter.cell.color, *c.read) << c.color.dump();
        } else {
            ASSERT_FALSE(effect) << c.color.dump();
            EXPECT_TRUE(effect.error().starts_with("test.ped: \"color\" ")) << effect.error();
        }
    }
    // The worked example: #FF8000 at alpha 1 is red 1.0, green 0.502, blue 0.0, alpha 1.0.
    auto const orange = readJson({ { "color", "#FF8000" }, { "alpha", 1 } });
    ASSERT_TRUE(orange);
    EXPECT_NEAR(orange->emitter.cell.color.green, 0.502, 0.0005);
    EXPECT_EQ(orange->emitter.cell.color.alpha, 1.0);
}

// A texture text that yields no PNG is not an error: the effect still loads, with an empty image.
// Only a value that is not a text makes the read fail.
TEST(ParticleEffectReaderTest, TheTextureIsKeptOnlyWhenItDecodesToAPng)
{
    std::string const png = smallPng();
    std::string unpadded = encoded(png);
    std::erase(unpadded, '=');
    // Lines of 50 symbols, built by appending (an insert loop trips g++ 12's -Wrestrict at -O2).
    std::string broken;
    // The break goes before every piece but the first, so this text does not end in one. append
    // stops at the end of the source when fewer than 50 symbols remain.
    for (std::size_t at = 0; at < unpadded.size(); at += 50)
        broken.append(at == 0 ? "" : "\n").append(unpadded, at, 50);

    struct Case {
        char const* what;
        json texture;
        std::string image;
    };
    // The shortened PNG loses the four bytes of IEND's checksum, so its base64 is sound and only
    // the PNG check can refuse it. The non-ASCII row fails earlier, as the decoder then gives no
    // bytes at all.
    std::vector<Case> const cases {
        { "padded", encoded(png), png },
        { "broken into lines, unpadded", broken, png },
        { "from another program", std::string(onePixelPng), decodeTextureBase64(onePixelPng) },
        { "empty", "", "" },
        { "not a PNG", encoded("GIF89a, a picture of some other kind"), "" },
        { "a PNG cut short", encoded(png.substr(0, png.size() - 4)), "" },
        { "with a non-ASCII character", encoded(png) + "\xC3\xA9", "" },
    };
    for (auto const& c : cases) {
        auto const effect = readJson({ { "texture", c.texture } });
        ASSERT_TRUE(effect) << c.what << ": " << effect.error();
        EXPECT_EQ(effect->emitter.cell.imagePng, c.image) << c.what;
    }
    EXPECT_EQ(readJson({ { "texture", 12 } }).error(), "test.ped: \"texture\" is 12, not a base64 text");
}

// Zero is allowed, as the empty object read in an earlier test shows. The text "-0.5" must be
// judged before any rounding, since dropping its fraction would leave 0.
TEST(ParticleEffectReaderTest, SizesMustNotBeNegative)
{
    EXPECT_EQ(readJson({ { "width", -1 } }).error(), "test.ped: \"width\" is negative");
    EXPECT_EQ(readJson({ { "height", "-0.5" } }).error(), "test.ped: \"height\" is negative");
}

// Covers texts that fail before any field is read, and then which of two bad fields is named. A
// json object writes its keys sorted, so "color" comes before "emitterMode" in that last text; the
// mode is still the one named, so the order is the reader's and not the text's.
TEST(ParticleEffectReaderTest, TextsThatAreNoEffectObjectFailNamingTheFile)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // The last row holds 100000 nested arrays, a depth at which recursive code can run out of
    // stack; it has to come back as an ordinary error.
    std::vector<Case> const cases {
        { "", "test.ped: not JSON (" },
        { "{\"x\": 1,", "test.ped: not JSON (" },
        { "[1, 2]", "test.ped: holds a JSON array, not an object of effect fields" },
        { "\"falling boxes\"", "test.ped: holds a JSON string, not an object of effect fields" },
        { "null", "test.ped: holds a JSON null, not an object of effect fields" },
        { "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "test.ped: nests deeper than 16" },
    };
    for (auto const& c : cases) {
        auto const effect = readParticleEffect(c.text, "test.ped");
        // Shows only the first 40 characters, as the deeply nested text is over 200000 long.
        ASSERT_FALSE(effect) << c.text.substr(0, 40);
        EXPECT_TRUE(effect.error().starts_with(c.error)) << effect.error();
        EXPECT_EQ(effect.error().find('\n'), std::string::npos) << "one line: " << effect.error();
    }
    // The first failing field is the one named.
    EXPECT_EQ(readJson({ { "emitterMode", 9 }, { "color", "red" } }).error(),
        "test.ped: \"emitterMode\" is 9; it must be 0 to 3");
}

// ---- Files ----

class ParticleEffectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory. Ids are reused, so leftovers under the same name are removed before the
        // directory is created.
        dir = fs::path(::testing::TempDir()) / ("nimbrel-effects-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // GoogleTest also runs this after a failed ASSERT, so the directory goes away in that case
    // too.
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // file is complete before a test loads it.
    void write(std::string const& name, std::string const& text) { std::ofstream(dir / name) << text; }

    // Set anew by SetUp for each test and deleted with its contents by TearDown.
    fs::path dir;
};

TEST_F(ParticleEffectFileTest, AFileThatCannotBeUsedFailsNamingIt)
{
    write("good.ped", R"({"x": 160, "y": 240, "width": 320, "height": 480, "emitterMode": "1"})");
    auto const good = loadParticleEffect(dir, "good.ped");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->emitter.order, EmitterOrder::Additive);

    fs::create_directory(dir / "folder.ped");
    // The spaces alone fill the limit and the JSON around them adds 9 bytes, so the file is just
    // over it. The text is well-formed JSON, so the size has to be what the error reports.
    write("huge.ped", "{\"x\": \"" + std::string(largestEffectFile, ' ') + "\"}");
    write("array.ped", "[]");
    struct Case {
        char const* file;
        char const* error;
    };
    // Only the start of each message is compared, since the missing file's error goes on with the
    // directory, which differs from run to run.
    for (auto const& c : std::vector<Case> {
             { "missing.ped", "missing.ped: cannot be read (No such file or directory) in " },
             { "folder.ped", "folder.ped: is not a regular file" },
             { "huge.ped", "huge.ped: is larger than 4 MB" },
             { "array.ped", "array.ped: holds a JSON array" },
         }) {
        auto const effect = loadParticleEffect(dir, c.file);
        ASSERT_FALSE(effect) << c.file;
        EXPECT_TRUE(effect.error().starts_with(c.error)) << effect.error();
    }
}

// The files the build draws for the main screen.
TEST(ShippedEffectFilesTest, BothFilesDescribeStreaksFallingOverTheWholeMainScreen)
{
    for (auto const* file : { "falling boxes.ped", "falling boxes ipad.ped" }) {
        // Adds the file name to every failure in this pass of the loop, as the checks below do not
        // mention it.
        SCOPED_TRACE(file);
        auto const effect = loadParticleEffect(NIMBREL_RESOURCE_DIR, file);
        ASSERT_TRUE(effect) << effect.error();
        EXPECT_EQ(effect->frame, (ui::Rect { 0, 0, 375, 667 }));
        auto const& emitter = effect->emitter;
        auto const& cell = emitter.cell;
        EXPECT_TRUE(isPngImage(cell.imagePng));
        EXPECT_EQ(emitter.order, EmitterOrder::Additive);
        // Down on screen is -y in the flipped view: launched and pulled that way.
        EXPECT_NEAR(cell.longitude, -std::numbers::pi / 2, 1e-6);
        EXPECT_LT(cell.yAcceleration, 0);
        // The range is taken as a spread to either side, so this is the slowest launch; above 0
        // means that no streak starts out upwards.
        EXPECT_GT(cell.velocity - cell.velocityRange, 0);
        // The slowest, shortest-lived streak still leaves the area before it dies (no pop-out).
        double const shortest = cell.lifetime - cell.lifetimeRange;
        // Distance is v * t + a * t * t / 2. The acceleration is negative for a downward pull, so
        // subtracting its term adds to the fall.
        double const fallen
            = (cell.velocity - cell.velocityRange) * shortest - cell.yAcceleration * shortest * shortest / 2;
        EXPECT_GT(fallen, effect->frame.height);
        // Quiet behind the controls: the slowest streak, born at the top, is at most half opaque
        // when it leaves at the bottom; and a few hundred particles at most.
        double const slowest = cell.velocity - cell.velocityRange;
        double const pull = -cell.yAcceleration;
        // Solves v * t + a * t * t / 2 = height for the positive t. With v = 100, a = 100 and a
        // height of 667, the root is about 378.7 and t about 2.79 s. The division needs a pull
        // other than 0, which the check on yAcceleration covers.
        double const crossing = (-slowest + std::sqrt(slowest * slowest + 2 * pull * effect->frame.height)) / pull;
        // Starts from the highest alpha a streak can be born with and adds the change over the
        // crossing; a negative alphaSpeed is what brings it down.
        EXPECT_LE(cell.color.alpha + cell.alphaRange + cell.alphaSpeed * crossing, 0.5);
        // Birth rate times the longest life bounds how many are alive at once: 50 a second living
        // 6 s would make 300.
        EXPECT_LE(cell.birthRate * (cell.lifetime + cell.lifetimeRange), 300);
    }
}

}
}
