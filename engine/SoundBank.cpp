/*
 * Fills the player slots from the recording table, assembles thunder claps from several
 * recordings, and checks a directory for recordings that are absent or fail a probe. Slot players
 * and clap bodies both come from the maker function given to the constructor.
 */
#include "engine/SoundBank.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClapBuild.h"
#include "platform/audio/RecordingProbe.h"

namespace nimbrel {

namespace fs = std::filesystem;

SoundBank::SoundBank(PlayerMaker makePlayer, fs::path resourcePath)
    : m_makePlayer(std::move(makePlayer))
    , m_resourcePath(std::move(resourcePath))
{
}

void SoundBank::load()
{
    for (auto const& recording : recordings::all)
        if (recording.slot)
            (*this)[*recording.slot] = m_makePlayer(recordingPath(recording.fileName));
    // A count of -1 loops without end; a slot whose recording does not loop keeps the count its
    // player was made with.
    for (auto const& recording : recordings::all)
        if (recording.slot && recording.loops)
            (*this)[*recording.slot].setNumberOfLoops(-1);
}

platform::AudioPlayer SoundBank::makeClap(int number, platform::Random& random) const
{
    // Every clap recording lends strokes, the launch one first, then clap 1 to clapCount; the
    // near ones lend their cracks too.
    platform::ClapPool pool;
    for (auto const& recording : recordings::all)
        if (recording.role == RecordingRole::Clap) {
            // The index is taken before the source is added below, so it names the recording about
            // to be pushed.
            if (recordings::isNearCrack(recording.fileName))
                pool.cracks.push_back(pool.sources.size());
            pool.sources.push_back(recordingPath(recording.fileName));
        }
    // Index 0 is the launch clap, which cannot be asked for as a body. A number out of range
    // returns an empty player before anything is drawn, so the random sequence does not move.
    if (number < 1 || static_cast<std::size_t>(number) >= pool.sources.size())
        return {};
    auto const body = m_makePlayer(pool.sources[static_cast<std::size_t>(number)]);
    // Seconds become frames, rounded to the nearest so that a duration a hair under a whole frame
    // does not lose one.
    auto const bodyFrames
        = static_cast<std::int64_t>(std::llround(body.duration() * platform::AudioSystem::sampleRate));
    // Drawn whether or not the body plays, so that a missing file leaves the other claps as they were.
    auto build = platform::drawClapBuild(random, pool, static_cast<std::size_t>(number), bodyFrames);
    return body.builtAsClap(std::move(build));
}

platform::AudioPlayer SoundBank::playerFor(platform::AudioSystem& system, fs::path const& path)
{
    // The lookup uses the bare file name, so a recording gets the same texture from any directory.
    return platform::AudioPlayer::create(system, path, textures::forFile(path.filename().string()));
}

std::vector<std::string> SoundBank::missingRecordings(fs::path const& directory)
{
    std::vector<std::string> missing;
    // With an error code passed, a path that cannot be examined gives false instead of throwing,
    // and so counts as missing.
    std::error_code error;
    for (auto const& recording : recordings::all)
        if (!fs::is_regular_file(directory / recording.fileName, error))
            missing.emplace_back(recording.fileName);
    return missing;
}

}

namespace nimbrel {

std::vector<platform::RecordingProblems::Problem> SoundBank::checkRecordings(fs::path const& directory)
{
    std::vector<platform::RecordingProblems::Problem> problems;
    for (auto const& recording : recordings::all)
        if (auto problem = platform::probeRecording(directory / recording.fileName))
            problems.push_back(std::move(*problem));
    return problems;
}

}
