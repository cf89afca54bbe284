/*
 * Runs the render command with real argument lists and judges it by what a user would see: exit
 * status, messages and the sound in the file. Most tests build their arguments with renderArgs,
 * run them through runNimbrel, turn the output into mono samples with decodeMono and measure those
 * with toneAmplitude. This works because the fixture recordings are told apart by frequency, so a
 * bed, birdsong or a clap can be found in the mix by its tone. Tests about damaged or missing
 * recordings build a bank of their own and pass it with --resources. The last test calls the
 * option parsers directly.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>

#include "InProcessCommand.h"
#include "app/StormOptions.h"
#include "engine/StormFixtures.h"
#include "platform/audio/ClapBuild.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;

// Gives the arguments for a render from the intact fixture bank. Extra options go at the end;
// tests that need another bank write out the whole list themselves, since --resources is already
// set here.
std::vector<std::string> renderArgs(
    std::string const& storm, std::string const& duration, fs::path const& output, std::vector<std::string> more = {})
{
    std::vector<std::string> args { "render", "--storm", storm, "--duration", duration, "-o", output.string(),
        "--resources", FixtureBank::directory().string() };
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Decodes a rendered file to mono float at `rate` with the ffmpeg command.
std::vector<float> decodeMono(fs::path const& file, int rate)
{
    // The raw samples go beside the rendered file under the same stem, so sleep.wav decodes to
    // sleep.f32, and are removed again before returning.
    auto const raw = fs::path(file).replace_extension(".f32");
    // (L + R) / 2: a centred tone keeps its amplitude, a clap panned hard right still shows.
    std::string const command = "ffmpeg -nostdin -v error -y -i \"" + file.string()
        + "\" -af \"pan=mono|c0=0.5*c0+0.5*c1\" -ar " + std::to_string(rate) + " -f f32le \"" + raw.string() + "\"";
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    // The sample count comes from the file size, four bytes to a float: 60 s at 8000 Hz is
    // 1,920,000 bytes, or 480,000 samples. Tests compare this count with the duration they asked
    // for.
    std::vector<float> samples(fs::file_size(raw) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    fs::remove(raw);
    return samples;
}

// Amplitude of one frequency over [begin, begin + length) samples (Hann window).
double toneAmplitude(std::vector<float> const& x, std::size_t begin, std::size_t length, double frequency, int rate)
{
    // Phase step per sample, in radians. The sums below correlate the signal with a cosine and a
    // sine at this step, so the result does not depend on the tone's phase.
    double const w = 2 * std::numbers::pi * frequency / rate;
    double re = 0, im = 0, windowSum = 0;
    // Stops at the end of x, though the window keeps the shape of the full length. Callers must
    // start inside x: with no samples summed, the division at the end would be 0 / 0.
    for (std::size_t n = 0; n < length && begin + n < x.size(); ++n) {
        double const hann
            = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length));
        re += hann * x[begin + n] * std::cos(w * static_cast<double>(n));
        im -= hann * x[begin + n] * std::sin(w * static_cast<double>(n));
        windowSum += hann;
    }
    // A sine of amplitude A gives a correlation of about A / 2 times the window's sum, hence the
    // division and the factor 2. A tone at 0.225 sums to 0.1125 * windowSum and comes back as
    // 0.225.
    return 2 * std::hypot(re, im) / windowSum;
}

// Clap onsets: the thunder tone's amplitude rising through a threshold, in 100 ms windows.
std::vector<double> thunderOnsets(std::vector<float> const& x, int rate)
{
    std::vector<double> onsets;
    // 800 samples at 8000 Hz, 4800 at 48000 Hz. Windows do not overlap, and a shorter remainder at
    // the end is not examined.
    std::size_t const window = static_cast<std::size_t>(rate / 10);
    bool sounding = false;
    for (std::size_t begin = 0; begin + window <= x.size(); begin += window) {
        double const amplitude = toneAmplitude(x, begin, window, FixtureBank::thunderFrequency, rate);
        // Must run before sounding is updated, as it needs the previous window's state. The time
        // stored is the window's start, so onsets are known to a tenth of a second.
        if (!sounding && amplitude > 0.04)
            onsets.push_back(static_cast<double>(begin) / rate);
        // Two thresholds keep a wavering clap from counting twice: it starts above 0.04 and lasts
        // until it is at or below 0.01. Amplitudes 0.05, 0.02, 0.03, 0.005, 0.06 give two onsets,
        // at the first and fifth windows. A clap that begins while another still sounds adds no
        // onset.
        sounding = amplitude > (sounding ? 0.01 : 0.04);
    }
    return onsets;
}

// The whole path from the command line to the file: a short Spring render holds its birdsong (its
// tone at 0.25, played at 0.9) and its claps, where the schedule puts them.
TEST(RenderCommandTest, ASpringRenderHoldsItsBirdsongAndItsClaps)
{
    int constexpr rate = 8000;
    auto const output = scratchPath("spring.flac");
    auto const outcome = runNimbrel(renderArgs("spring", "60", output, { "--seed", "11" }));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    auto const samples = decodeMono(output, rate);
    fs::remove(output);
    // Exact to the sample: 480,000 for the minute. ASSERT, because the window at 30 s is only
    // meaningful if the whole render is there.
    ASSERT_EQ(samples.size(), std::size_t { 60 } * rate);
    EXPECT_NEAR(toneAmplitude(samples, 30 * rate, rate, FixtureBank::birdFrequency, rate), 0.225, 0.02);
    EXPECT_FALSE(thunderOnsets(samples, rate).empty()) << "pick a seed with a clap in the first minute";
}

// The render goes on for 20 s past the timer, so one file shows the bed before, during and after
// its fade, and the tail of a clap that outlives it.
TEST(RenderCommandTest, TheSleepTimerSilencesTheRainAt63_5SecondsAndTheLastClapPlaysOut)
{
    int constexpr rate = 48000;
    auto const output = scratchPath("sleep.wav");
    // Seed 9 has a clap sounding when the storm stops at 60 s (checked below).
    auto const outcome = runNimbrel(renderArgs("heavy", "80", output, { "--sleep", "60", "--seed", "9" }));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    auto const x = decodeMono(output, rate);
    fs::remove(output);
    ASSERT_EQ(x.size(), std::size_t { 80 } * rate);

    // The bed plays until the fade-out, then stops at 63.5 s.
    double const heavyTone = FixtureBank::frequencyOf("heavy.m4a");
    // A tenth of a second at 55 s, before the timer's stop at 60 s, proves the bed was audible;
    // without it the silence checks below could pass on a bed that never played.
    EXPECT_GT(toneAmplitude(x, 55 * rate, rate / 10, heavyTone, rate), 0.1);
    EXPECT_LT(toneAmplitude(x, 63 * rate, rate / 10, heavyTone, rate), 0.01); // faded out by 63 s
    EXPECT_LT(toneAmplitude(x, 30 * rate, rate, FixtureBank::birdFrequency, rate), 0.001) << "birdsong is Spring's";
    // Steps through 165 windows of 0.1 s, from 63.5 s to the end at 80 s. The limit is tiny but
    // not zero because a clap may still be sounding in these windows.
    for (std::size_t begin = std::size_t(63.5 * rate); begin + rate / 10 <= x.size(); begin += rate / 10)
        ASSERT_LT(toneAmplitude(x, begin, rate / 10, heavyTone, rate), 1e-5) << double(begin) / rate;

    auto const onsets = thunderOnsets(x, rate);
    // Fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(onsets.empty());
    double const lastClap = onsets.back();
    // No new clap may start once the timer has stopped the storm.
    ASSERT_LT(lastClap, 60.0);
    // A clap is drawn to its own length: at most its recording's, slowed, with the roll delayed.
    double const clapEnd = lastClap + FixtureBank::clapSeconds / platform::ClapBuild::slowestRate
        + platform::ClapBuild::longestRollDelay + 0.1;
    // Guards the two checks that follow: if the clap could not last past 63.5 s, the render would
    // say nothing about a clap playing on after the bed has stopped.
    ASSERT_GT(clapEnd, 63.5) << "pick a seed whose last clap still sounds at 63.5 s";
    EXPECT_GT(toneAmplitude(x, std::size_t(63.6 * rate), rate / 10, FixtureBank::thunderFrequency, rate), 1e-4);
    // From the latest moment the clap can end, samples must be exactly zero, not just quiet.
    for (std::size_t n = std::size_t(clapEnd * rate); n < x.size(); ++n)
        ASSERT_EQ(x[n], 0.0f) << double(n) / rate;
}

TEST(RenderCommandTest, OneSeedGivesTheSameBytes)
{
    // Reads the encoded file in binary, undecoded, so a difference in the container counts as much
    // as one in the sound.
    auto const read = [](fs::path const& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::map<std::string, std::string> bytes;
    for (std::string const name : { "a", "b", "c" }) {
        auto const output = scratchPath(name + ".m4a");
        // Files a and b share seed 7 and c gets 8; everything else in the arguments but the output
        // path is the same.
        std::string const seed = name == "c" ? "8" : "7";
        auto const outcome = runNimbrel(renderArgs("custom", "40", output,
            { "--seed", seed, "--approach", "random", "--thunder", "heavy", "--mood", "relax", "--volume", "70" }));
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        bytes[name] = read(output);
        fs::remove(output);
    }
    // Without a minimum size, two empty files would pass the equality check.
    EXPECT_GT(bytes["a"].size(), 10000u);
    EXPECT_EQ(bytes["a"], bytes["b"]);
    EXPECT_NE(bytes["a"], bytes["c"]);
}

// Each case is wrong in one option only, so the message can be checked for that option's name.
TEST(RenderCommandTest, BadArgumentsNameTheArgumentAndExit2)
{
    auto const out = scratchPath("bad.wav").string();
    struct Case {
        std::vector<std::string> args;
        // The option as the error must spell it. This is the long form even where the short one
        // was typed: -o out.mp3 must be reported as --output.
        std::string named;
    };
    // The third case leaves --storm out altogether. Durations of 0 and 0.001 are numbers but too
    // short; 10x has an unknown unit.
    std::vector<Case> const cases {
        { { "render", "--storm", "hail", "--duration", "10", "-o", out }, "--storm" },
        { { "render", "--storm", "6", "--duration", "10", "-o", out }, "--storm" },
        { { "render", "--duration", "10", "-o", out }, "--storm" },
        { { "render", "--storm", "heavy", "--duration", "10x", "-o", out }, "--duration" },
        { { "render", "--storm", "heavy", "--duration", "0", "-o", out }, "--duration" },
        { { "render", "--storm", "heavy", "--duration", "0.001", "-o", out }, "--duration" },
        { { "render", "--storm", "heavy", "--duration", "10", "-o", "out.mp3" }, "--output" },
        { { "render", "--storm", "heavy", "--duration", "10", "-o", out, "--volume", "150" }, "--volume" },
        { { "render", "--storm", "heavy", "--duration", "10", "-o", out, "--volume", "0" }, "--volume" },
        { { "render", "--storm", "custom", "--duration", "10", "-o", out, "--approach", "sideways" }, "--approach" },
        { { "render", "--storm", "custom", "--duration", "10", "-o", out, "--cycle", "20m" }, "--cycle" },
        { { "render", "--storm", "custom", "--duration", "10", "-o", out, "--thunder", "loud" }, "--thunder" },
        { { "render", "--storm", "custom", "--duration", "10", "-o", out, "--mood", "angry" }, "--mood" },
        { { "render", "--storm", "heavy", "--duration", "10", "-o", out, "--sleep", "soon" }, "--sleep" },
        { { "render", "--storm", "heavy", "--duration", "10", "-o", out, "--seed", "-3" }, "--seed" },
    };
    for (auto const& c : cases) {
        auto const outcome = runNimbrel(c.args);
        EXPECT_EQ(outcome.status, 2) << c.named;
        EXPECT_NE(outcome.errors.find(c.named), std::string::npos) << outcome.errors;
        // A refused command must not leave an output file behind.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(RenderCommandTest, MissingResourcesAreOneClearLine)
{
    auto const out = scratchPath("missing.wav");
    auto const noDirectory = runNimbrel({ "render", "--storm", "spring", "--duration", "1", "-o", out.string(),
        "--resources", "/nonexistent/nimbrel-resources" });
    // Status 1 sets a failed run apart from the 2 given for bad arguments. The message is compared
    // whole, so a second line would fail the test.
    EXPECT_EQ(noDirectory.status, 1);
    EXPECT_EQ(noDirectory.errors, "nimbrel render: resource directory not found: /nonexistent/nimbrel-resources\n");

    // A missing recording is named and the storm plays without it.
    auto const partial = fixtureBankWithout({ "birds.m4a" });
    auto const noBirds = runNimbrel(
        { "render", "--storm", "spring", "--duration", "5", "-o", out.string(), "--resources", partial.string() });
    EXPECT_EQ(noBirds.status, 0);
    EXPECT_NE(noBirds.errors.find("nimbrel render: missing recordings in " + partial.string()
                  + ": birds.m4a (the storm plays without them)\n"),
        std::string::npos)
        << noBirds.errors;
    auto const x = decodeMono(out, 8000);
    // Half a second of the Spring bed, starting at 4 s of the 5 s render, shows that the storm
    // itself still sounds.
    EXPECT_GT(toneAmplitude(x, 4 * 8000, 4000, FixtureBank::frequencyOf("spring.m4a"), 8000), 0.1);
    fs::remove(out);
}

// Damaged and missing recordings: one line each naming the file and the reason, the storm plays
// on without them (exit 0), and the summary line says which they were.
TEST(RenderCommandTest, DamagedRecordingsAreToldOnceAndNamedInTheSummary)
{
    // A private copy, because the files are damaged below and the fixture directory serves the
    // other tests.
    auto const bank = scratchPath("damaged-bank");
    fs::create_directories(bank);
    for (auto const& entry : fs::directory_iterator(FixtureBank::directory()))
        if (entry.path().filename() != "birds.m4a")
            fs::copy_file(entry.path(), bank / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(bank / "heavy.m4a", std::ios::trunc).close(); // zero bytes
    fs::resize_file(bank / "custom1.m4a", 300); // truncated: the index at its end is gone

    auto const out = scratchPath("damaged.wav");
    auto const outcome = runNimbrel(
        { "render", "--storm", "heavy", "--duration", "5", "-o", out.string(), "--resources", bank.string() });
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(fs::exists(out));
    for (char const* name : { "heavy.m4a", "custom1.m4a" }) {
        // Stops just before the reason, whose wording is left open.
        std::string const told = "Recording " + (bank / name).string() + " is unplayable: ";
        auto const first = outcome.errors.find(told);
        EXPECT_NE(first, std::string::npos) << outcome.errors;
        // Searches on from just past the first hit. If there was none, npos + 1 wraps to 0 and the
        // search finds nothing again, so only the check above fails.
        EXPECT_EQ(outcome.errors.find(told, first + 1), std::string::npos) << "told twice: " << name;
    }
    EXPECT_NE(outcome.output.find("5.000 s rendered; damaged or missing recordings: "), std::string::npos)
        << outcome.output;
    // Searched one by one, so the order in the summary is free.
    for (char const* named : { "heavy.m4a (unplayable)", "custom1.m4a (unplayable)", "birds.m4a (missing)" })
        EXPECT_NE(outcome.output.find(named), std::string::npos) << outcome.output;
    fs::remove(out);
    fs::remove_all(bank);
}

// The sleep fade: over the timer's last 10 s the heavy bed falls by the same number of decibels
// each second, at least 50 dB in all, and from the stop on the whole storm is silent.
TEST(RenderCommandTest, SleepFadeFallsEvenlyThenTheStormIsSilent)
{
    auto const out = scratchPath("sleep-fade.wav");
    // With a 20 s timer and a 10 s fade, the bed is at full level until 10 s, falls until 20 s and
    // leaves 3 s of silence to measure.
    auto const outcome
        = runNimbrel(renderArgs("heavy", "23", out, { "--sleep", "20s", "--sleep-fade", "10s", "--seed", "5" }));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    int const rate = 8000;
    auto const x = decodeMono(out, rate);
    double const frequency = FixtureBank::frequencyOf("heavy.m4a");
    // Level of the bed over one whole second, in dB relative to amplitude 1: 0.1 gives -20 dB.
    auto bedDb = [&](int second) {
        return 20 * std::log10(toneAmplitude(x, static_cast<std::size_t>(second * rate), rate, frequency, rate));
    };
    double const full = bedDb(8);
    EXPECT_GT(full, -20.0);
    // Starts at 11 so that both seconds compared lie within the fade; second 9 is still at full
    // level. Nine steps of about 6 dB make some 54 dB between seconds 10 and 19, in line with the
    // 50 dB asked for below.
    for (int second = 11; second < 20; ++second)
        EXPECT_NEAR(bedDb(second) - bedDb(second - 1), -6.0, 1.0) << second;
    EXPECT_LT(bedDb(19) - full, -50.0);
    float after = 0;
    // Takes the peak of all samples and not one tone, so that any sound left is caught. It starts
    // half a second after the stop, at sample 164,000.
    for (std::size_t i = static_cast<std::size_t>(20.5 * rate); i < x.size(); ++i)
        after = std::max(after, std::fabs(x[i]));
    EXPECT_LT(after, 1e-3f); // below -60 dBFS: thunder and all
    fs::remove(out);
}

// At launch every recording is probed: an emptied bed and a clap of random bytes are both named
// in the first line, though this storm never draws that clap in its 30 seconds.
TEST(RenderCommandTest, TheLaunchCheckNamesEveryRecordingThatCannotPlay)
{
    auto const bank = scratchPath("checked-bank");
    fs::create_directories(bank);
    for (auto const& entry : fs::directory_iterator(FixtureBank::directory()))
        fs::copy_file(entry.path(), bank / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(bank / "heavy.m4a", std::ios::trunc).close();
    {
        // The inner block closes the stream, so all the bytes are on disk before the render opens
        // the file.
        std::ofstream noise(bank / "thunder1.m4a", std::ios::binary | std::ios::trunc);
        // A fixed start makes the noise the same on every run. The unsigned arithmetic wraps by
        // definition, and the top byte is used because the low bits of such a generator repeat
        // quickly.
        std::uint32_t state = 12345;
        for (int i = 0; i < 40000; ++i) {
            state = state * 1664525u + 1013904223u;
            noise.put(static_cast<char>(state >> 24));
        }
    }
    auto const out = scratchPath("checked.wav");
    auto const outcome = runNimbrel(
        { "render", "--storm", "heavy", "--duration", "30", "-o", out.string(), "--resources", bank.string() });
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    auto const firstLine = outcome.errors.substr(0, outcome.errors.find('\n'));
    // Compared whole, so a healthy recording listed by mistake fails the test too.
    EXPECT_EQ(firstLine,
        "nimbrel render: recordings that cannot play in " + bank.string()
            + ": heavy.m4a (unplayable), thunder1.m4a (unplayable) (the storm plays without them)");
    fs::remove(out);
    fs::remove_all(bank);
}

TEST(RenderCommandTest, RenderingLeavesTheUsersSettingsAlone)
{
    // An empty configuration directory of the test's own: anything a render saved there would show
    // up. It has to be in the environment before the first run.
    auto const home = scratchPath("config");
    fs::create_directories(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    auto const out = scratchPath("store.wav");
    ASSERT_EQ(runNimbrel(renderArgs("summer", "2", out)).status, 0);
    EXPECT_TRUE(fs::is_empty(home));

    // With --data-dir the settings there are read and left as they were, byte for byte: the
    // storm picked, the volume given and the custom storm stay in the render's memory, so a render
    // may run beside the app that owns the folder.
    auto const dataDir = scratchPath("data");
    fs::create_directories(dataDir);
    std::string const settings = "{\"currentStorm\": 2, \"rainVolume\": 60.0}";
    // The temporary stream closes at the end of this statement, so the settings are complete
    // before the render reads them.
    std::ofstream(dataDir / "settings.json") << settings;
    // Each option differs from what is stored: rolling is storm 4 against the stored 2, and volume
    // 30 against 60. Saving either would change the file.
    ASSERT_EQ(runNimbrel(renderArgs("rolling", "2", out,
                             { "--data-dir", dataDir.string(), "--volume", "30", "--approach", "drizzle" }))
                  .status,
        0);
    std::ifstream written(dataDir / "settings.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), settings);
    // Counts the directory's entries: settings.json must be alone, with no extra file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dataDir), fs::directory_iterator {}), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove(out);
}

TEST(StormOptionsTest, KindsAndDurations)
{
    struct KindCase {
        char const* text;
        std::optional<int> kind;
    };
    // Names match in any case but only whole, so sum is refused. Numbers run from 1 to 5, and 12
    // shows that the first digit is not taken alone.
    for (auto const& c : { KindCase { "summer", 1 }, KindCase { "Spring", 2 }, KindCase { "HEAVY", 3 },
             KindCase { "rolling", 4 }, KindCase { "custom", 5 }, KindCase { "1", 1 }, KindCase { "5", 5 },
             KindCase { "0", std::nullopt }, KindCase { "6", std::nullopt }, KindCase { "12", std::nullopt },
             KindCase { "", std::nullopt }, KindCase { "sum", std::nullopt } })
        EXPECT_EQ(parseStormKind(c.text), c.kind) << c.text;

    struct DurationCase {
        char const* text;
        std::optional<double> seconds;
    };
    // A bare number means seconds, and fractions work with units: 1.5h is 5400. The lower limit
    // lies at 0.01, which is accepted while 0.0099s is not; 200h is too long, and nan and inf are
    // refused although they can parse as floating point.
    for (auto const& c : { DurationCase { "90", 90 }, DurationCase { "90s", 90 }, DurationCase { "10m", 600 },
             DurationCase { "8h", 28800 }, DurationCase { "2.5", 2.5 }, DurationCase { "1.5h", 5400 },
             DurationCase { "0", std::nullopt }, DurationCase { "0.001", std::nullopt },
             DurationCase { "0.0099s", std::nullopt }, DurationCase { "0.01", 0.01 },
             DurationCase { "-5", std::nullopt }, DurationCase { "s", std::nullopt },
             DurationCase { "10x", std::nullopt }, DurationCase { "m10", std::nullopt },
             DurationCase { "", std::nullopt }, DurationCase { "nan", std::nullopt },
             DurationCase { "inf", std::nullopt }, DurationCase { "200h", std::nullopt } })
        EXPECT_EQ(parseDuration(c.text), c.seconds) << c.text;
}

}
}
