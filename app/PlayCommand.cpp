/*
 * Plays one recording, either live on the audio device or offline into a file. runPlayCommand
 * turns away arguments that do not go together, opens the file once to report a bad one and to
 * measure how loud it gets, then passes a copy of the options with the volume capped to
 * renderToFile or playOnOutput. Both build a clock, run loop, audio system and player in that
 * order, each resting on the one before. The first runs on a manual clock, the second in real time
 * until the player ends or a signal sets g_interrupted.
 */
#include "app/PlayCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/CommandLineChecks.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Decoder.h"
#include "platform/audio/OfflineRenderer.h"
#include "platform/audio/OutputLimiter.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

// A signal handler may portably write little more than a volatile sig_atomic_t, so the handler
// only sets this and the loop in playOnOutput does the stopping.
volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C ends the playing instead of the process, for as long as this lives.
class InterruptCatcher {
public:
    InterruptCatcher()
    {
        // Reset before the handlers go in; done afterwards, it could wipe out a signal that had
        // just arrived.
        g_interrupted = 0;
        struct sigaction action { };
        action.sa_handler = &onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInterrupt);
        sigaction(SIGTERM, &action, &m_previousTerminate);
    }
    ~InterruptCatcher()
    {
        sigaction(SIGINT, &m_previousInterrupt, nullptr);
        sigaction(SIGTERM, &m_previousTerminate, nullptr);
    }

private:
    struct sigaction m_previousInterrupt { };
    struct sigaction m_previousTerminate { };
};

// Loops, volume and pan go in before play(), so the first sound already has them.
void setUp(platform::AudioPlayer& player, PlayOptions const& options)
{
    player.setNumberOfLoops(options.loops);
    player.setVolume(options.volume);
    player.setPan(options.pan);
    player.play();
}

// A recording whose gain tag lifts it (a thunder clap, stored at a safe peak and meant to play
// louder over the rain at a fraction of full volume) would, alone at full volume, be pushed into
// the output limiter, which would take its crack off. Its volume is capped so its loudest sample
// stays under the limiter's ceiling; a recording without a lift plays as asked.
float volumeUnderTheLimiter(platform::Decoder& decoder)
{
    float const gain = decoder.playbackGain();
    // Returning here spares decoding the whole file when there is no lift to measure.
    if (gain <= 1.0f)
        return 1.0f;
    float peak = 0.0f;
    // read() counts frames of two samples each, so this holds 4800 frames and 2 * got values are
    // looked at.
    std::vector<float> block(2 * 4800);
    while (std::size_t const got = decoder.read(block.data(), block.size() / 2))
        for (std::size_t i = 0; i < 2 * got; ++i)
            peak = std::max(peak, std::fabs(block[i]));
    // A peak of 0.5 with a gain of 4 reaches 2.0, so the volume becomes half the ceiling. A silent
    // file has peak 0 and returns 1, which avoids dividing by zero.
    return peak > 0.0f ? std::min(1.0f, platform::OutputLimiter::ceiling / (peak * gain)) : 1.0f;
}

int renderToFile(PlayOptions const& options)
{
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::AudioSystem system(loop, platform::AudioOutputChoice::manual());
    auto player = platform::AudioPlayer::create(system, options.file);
    if (!player) {
        std::fprintf(stderr, "nimbrel play: cannot play %s\n", options.file.c_str());
        return 1;
    }
    setUp(player, options);
    // Loops count the passes after the first: a 3 s file with --loops 1 gives 6 s. With -1 this
    // would be 0, which is why runPlayCommand refuses that before coming here.
    double const seconds = player.duration() * (options.loops + 1);
    platform::OfflineRenderer renderer(system, clock);
    ProgressBar bar;
    auto status = renderer.renderToFile(seconds, *options.output, [&bar](double fraction) { bar(fraction); });
    if (!status) {
        std::fprintf(stderr, "nimbrel play: %s\n", status.error().c_str());
        return 1;
    }
    std::printf("%s: %d pass%s of %.3f s%s\n", options.output->c_str(), options.loops + 1,
        options.loops == 0 ? "" : "es", player.duration(), platform::summaryNote(system.recordingProblems()).c_str());
    return 0;
}

int playOnOutput(PlayOptions const& options)
{
    platform::SteadyClock clock;
    platform::RunLoop loop(clock);
    platform::AudioSystem system(loop, platform::AudioOutputChoice::device());
    auto player = platform::AudioPlayer::create(system, options.file);
    if (!player) {
        std::fprintf(stderr, "nimbrel play: cannot play %s\n", options.file.c_str());
        return 1;
    }
    // Made after the player, so until then Ctrl-C ends the process as usual, and the earlier
    // handlers are back before the player and the audio system are destroyed.
    InterruptCatcher interrupts;
    setUp(player, options);
    std::printf("Playing %s (%.3f s%s) on %s; Ctrl-C stops\n", options.file.c_str(), player.duration(),
        options.loops < 0 ? ", looping" : "", system.outputDescription().c_str());
    std::fflush(stdout);
    while (!g_interrupted && player.isPlaying()) {
        loop.runTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!g_interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(250)); // what the device still holds
    player.stop();
    return 0;
}

}

CLI::App* addPlayCommand(CLI::App& app, PlayOptions& options)
{
    auto* play = app.add_subcommand("play", "Play one recording, looping as the app would (to audition a file)");
    play->add_option("FILE", options.file, "Audio file (m4a, wav, flac, mp3, ogg...)")->required();
    play->add_option("--loops", options.loops, "Extra passes after the first; -1 loops until Ctrl-C (default 0)")
        ->check(CLI::Range(-1, 100000));
    play->add_option("--volume", options.volume, "0 (silent) to 1 (full; default)")->check(CLI::Range(0.0f, 1.0f));
    play->add_option("--pan", options.pan, "-1 (left) to 1 (right); default 0")->check(CLI::Range(-1.0f, 1.0f));
    play->add_option("-o,--output", options.output, "Render into this file (.wav, .flac or .m4a) instead of playing")
        ->check(CLI::Validator(checkAudioFilePath, "FILE"));
    return play;
}

int runPlayCommand(PlayOptions const& options)
{
    if (options.output && options.loops < 0) {
        std::fprintf(stderr, "nimbrel play: --loops -1 plays without end; give a number of loops to write a file\n");
        return 2;
    }
    // The decoder says why a file cannot be played, in one line.
    auto probe = platform::Decoder::open(options.file);
    if (!probe) {
        std::fprintf(stderr, "nimbrel play: %s\n", probe.error().c_str());
        return 1;
    }
    PlayOptions played = options;
    // The cap only lowers the volume: with a cap of 0.45, a request of 1 plays at 0.45 and one of
    // 0.3 stays 0.3.
    played.volume = std::min(options.volume, volumeUnderTheLimiter(*probe.value()));
    return played.output ? renderToFile(played) : playOnOutput(played);
}

}
