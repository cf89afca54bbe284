#include "engine/SoundBank.h"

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
    for (auto const& recording : recordings::all)
        if (recording.slot && recording.loops)
            (*this)[*recording.slot].setNumberOfLoops(-1);
}

platform::AudioPlayer SoundBank::makeClap(int number) const
{
    return m_makePlayer(recordingPath(recordings::clapFile(number)));
}

platform::AudioPlayer SoundBank::playerFor(platform::AudioSystem& system, fs::path const& path)
{
    return platform::AudioPlayer::create(system, path, textures::forFile(path.filename().string()));
}

std::vector<std::string> SoundBank::missingRecordings(fs::path const& directory)
{
    std::vector<std::string> missing;
    std::error_code error;
    for (auto const& recording : recordings::all)
        if (!fs::is_regular_file(directory / recording.fileName, error))
            missing.emplace_back(recording.fileName);
    return missing;
}

}
