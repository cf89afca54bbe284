/*
 * Keeps a player's logical state by arithmetic on the run loop's clock and tells the mixer of each
 * change with a timestamped command. Nothing calls back when a run ends by itself: settle() finds
 * it out when the player is next asked. Methods that depend on whether the player is playing
 * therefore settle first and only then read or change the state. Copies of a handle share one
 * PlayerState, so a change through one shows in all of them.
 */
#include "platform/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioCore.h"
#include "platform/audio/ClapBuild.h"
#include "platform/audio/Decoder.h"
#include "platform/audio/PlayerState.h"
#include "platform/audio/Voice.h"

namespace nimbrel::platform {

namespace {
// Longer fades are taken as this long (a day): enough for any fade, and safe from overflow.
constexpr double longestFade = 86400.0;
}

// `frames` is the length of one pass and must be above zero: setNumberOfLoops() and currentTime()
// divide by it.
PlayerState::PlayerState(std::shared_ptr<AudioCore> audioCore, std::filesystem::path file,
    std::shared_ptr<Voice> sharedVoice, std::int64_t frames)
    : core(std::move(audioCore))
    , path(std::move(file))
    , voice(std::move(sharedVoice))
    , passFrames(frames)
{
    volume = VolumeRamp::constant(1.0f, now());
}

PlayerState::~PlayerState()
{
    // Commands name the voice by this same raw pointer, so the core is told when its player is
    // gone.
    core->releaseVoice(voice.get());
}

Ticks PlayerState::now() const
{
    return core->now();
}

// The position counts on through every pass of the run and isn't wrapped. With runFrames 24000, a
// start at frame 48000 and now at frame 60000, it is 36000.
std::int64_t PlayerState::runPositionAt(Ticks time) const
{
    if (!playing)
        return runFrames;
    return runFrames + core->frameFor(time) - core->frameFor(playStart);
}

// Ends a run whose passes are used up. With loops 2 and passes of 48000 frames it ends at 144000,
// unless minimumPasses asks for more. The position then returns to 0, so the next play starts from
// the top. An endless player (loops -1) never ends here.
void PlayerState::settle()
{
    if (!playing || loops < 0)
        return;
    std::int64_t const passes = std::max<std::int64_t>(loops + 1, minimumPasses);
    if (runPositionAt(now()) < passes * passFrames)
        return;
    playing = false;
    runFrames = 0;
    minimumPasses = 1;
    ++runsEnded;
}

AudioPlayer AudioPlayer::create(AudioSystem& system, std::filesystem::path const& path)
{
    return create(system, path, std::nullopt);
}

AudioPlayer AudioPlayer::create(
    AudioSystem& system, std::filesystem::path const& path, std::optional<TextureRecipe> const& texture)
{
    // Opened once here to refuse what cannot play and to learn its length; the decode worker opens
    // it again to stream it when it is first needed.
    auto decoder = Decoder::open(path);
    auto const& core = system.core();
    // The error_code overload keeps exists() from throwing. When the check itself fails, the file
    // is reported as unplayable rather than missing.
    if (!decoder) {
        std::error_code error;
        bool const missing = !std::filesystem::exists(path, error) && !error;
        core->recordingProblems->report(path,
            missing ? RecordingProblems::Kind::Missing : RecordingProblems::Kind::Unplayable,
            missing ? "there is no such file" : decoder.error());
        return {};
    }
    LoopPoints const loop = decoder.value()->loopPoints();
    bool const mono = decoder.value()->monoSource();
    float const gain = decoder.value()->playbackGain();
    decoder.value().reset();
    // A texture cuts the loop the bank laid out (with its tags) into segments; a file without
    // them, such as a user's own recording dropped in its place, plays as it is.
    auto voice = core->addVoice(path, loop, mono, gain, loop.fromTags ? texture : std::nullopt);
    return AudioPlayer(std::make_shared<PlayerState>(core, path, std::move(voice), loop.length));
}

AudioPlayer AudioPlayer::builtAsClap(ClapBuild build) const
{
    // An empty build is refused because its length becomes the pass length, which must not be
    // zero.
    if (!m_state || build.frames <= 0)
        return {};
    Voice const& body = *m_state->voice;
    // Takes the length before `build` is moved into the shared clap below.
    LoopPoints const pass { 0, build.frames, 0, false };
    auto voice = m_state->core->addVoice(m_state->path, pass, body.monoSource, body.gain, std::nullopt,
        std::make_shared<ClapBuild const>(std::move(build)));
    return AudioPlayer(std::make_shared<PlayerState>(m_state->core, m_state->path, std::move(voice), pass.length));
}

std::shared_ptr<ClapBuild const> AudioPlayer::clapBuild() const
{
    return m_state ? m_state->voice->clap : nullptr;
}

void AudioPlayer::play()
{
    if (!m_state)
        return;
    PlayerState& state = *m_state;
    // Without this, a player whose run ended unnoticed would still count as playing, and play()
    // would return without starting it.
    state.settle();
    if (state.playing)
        return;
    state.playing = true;
    state.playStart = state.now();
    // The exchange lets only the first play wake the worker; there may be no worker at all.
    if (!state.voice->played.exchange(true, std::memory_order_relaxed) && state.core->worker)
        state.core->worker->wake(); // a texture voice opens now
    // A run that ends by itself sends no command, so the count of such ends travels with the next
    // play.
    MixerCommand command { MixerCommand::Type::Play, state.voice.get(), state.playStart, {}, 0, state.runsEnded };
    state.core->send(command);
}

void AudioPlayer::stop()
{
    if (!m_state)
        return;
    PlayerState& state = *m_state;
    state.settle();
    if (!state.playing)
        return;
    // One reading of the clock serves both the kept position and the command. The position must be
    // taken before `playing` is cleared, since runPositionAt() ignores the clock once stopped.
    Ticks const time = state.now();
    state.runFrames = state.runPositionAt(time);
    state.playing = false;
    state.core->send(MixerCommand { MixerCommand::Type::Stop, state.voice.get(), time, {}, 0, 0 });
}

bool AudioPlayer::isPlaying() const
{
    if (!m_state)
        return false;
    m_state->settle();
    return m_state->playing;
}

void AudioPlayer::setNumberOfLoops(int loops)
{
    if (!m_state)
        return;
    // With 2.5 passes played and the count set to 0, minimumPasses becomes 3, so the run ends at
    // the close of the third pass instead of at once.
    PlayerState& state = *m_state;
    state.settle();
    state.loops = std::max(loops, -1);
    // A pass already begun is played to its end even if the new count says the run is over.
    state.minimumPasses = state.runPositionAt(state.now()) / state.passFrames + 1;
    // The count reaches the voice through an atomic, not a command, so it carries no timestamp.
    state.voice->numberOfLoops.store(state.loops, std::memory_order_relaxed);
}

int AudioPlayer::numberOfLoops() const
{
    return m_state ? m_state->loops : 0;
}

float AudioPlayer::volume() const
{
    return m_state ? m_state->volume.valueAt(m_state->now()) : 0.0f;
}

void AudioPlayer::setVolume(float volume)
{
    setVolume(volume, 0.0);
}

void AudioPlayer::setVolume(float volume, double fadeSeconds)
{
    // NaN would pass through the clamp unchanged, so it is refused here.
    if (!m_state || std::isnan(volume))
        return;
    PlayerState& state = *m_state;
    volume = std::clamp(volume, 0.0f, 1.0f);
    Ticks const time = state.now();
    // Written as a negation so that a NaN fade, like a negative one, sets the volume at once. A
    // real fade starts from the old ramp's present value, read before that ramp is replaced.
    if (!(fadeSeconds > 0))
        state.volume = VolumeRamp::constant(volume, time);
    else
        state.volume = VolumeRamp { state.volume.valueAt(time), volume, time, std::min(fadeSeconds, longestFade) };
    state.core->send(MixerCommand { MixerCommand::Type::Volume, state.voice.get(), time, state.volume, 0, 0 });
}

float AudioPlayer::targetVolume() const
{
    return m_state ? m_state->volume.target : 0.0f;
}

void AudioPlayer::setPan(float pan)
{
    if (!m_state || std::isnan(pan))
        return;
    m_state->pan = std::clamp(pan, -1.0f, 1.0f);
    m_state->core->send(
        MixerCommand { MixerCommand::Type::Pan, m_state->voice.get(), m_state->now(), {}, m_state->pan, 0 });
}

float AudioPlayer::pan() const
{
    return m_state ? m_state->pan : 0.0f;
}

double AudioPlayer::duration() const
{
    return m_state ? static_cast<double>(m_state->passFrames) / AudioSystem::sampleRate : 0.0;
}

double AudioPlayer::currentTime() const
{
    if (!m_state)
        return 0.0;
    m_state->settle();
    // The remainder gives the place within the present pass: position 120000 with passes of 48000
    // frames is 24000, or 0.5 s.
    std::int64_t const position = m_state->runPositionAt(m_state->now()) % m_state->passFrames;
    return static_cast<double>(position) / AudioSystem::sampleRate;
}

std::filesystem::path const& AudioPlayer::path() const
{
    // Static, so the reference returned for an empty handle stays valid.
    static std::filesystem::path const none;
    return m_state ? m_state->path : none;
}

}
