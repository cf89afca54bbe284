#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Recordings.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/RecordingProblems.h"

namespace nimbrel::platform {
class Random;
}

namespace nimbrel {

// The thirteen players of the sound bank, one per player slot of the recordings table, made from
// the resource directory at launch. A recording that cannot be opened leaves an empty player,
// on which every operation does nothing: the storm plays without it. Main thread only.
class SoundBank {
public:
    // Creates a player from a recording file; an empty player when it cannot be opened.
    using PlayerMaker = std::function<platform::AudioPlayer(std::filesystem::path const&)>;

    SoundBank(PlayerMaker makePlayer, std::filesystem::path resourcePath);

    // Makes every slot's player from its file; looping recordings loop for ever.
    void load();

    platform::AudioPlayer& operator[](PlayerSlot slot) { return m_players[static_cast<std::size_t>(slot)]; }
    platform::AudioPlayer const& operator[](PlayerSlot slot) const { return m_players[static_cast<std::size_t>(slot)]; }

    // A new one-shot player for a clap on clap recording `number` (1 to recordings::clapCount),
    // assembled with strokes and cracks of the other claps as `random` draws it: no two alike.
    platform::AudioPlayer makeClap(int number, platform::Random& random) const;

    std::filesystem::path recordingPath(std::string_view fileName) const { return m_resourcePath / fileName; }

    // The player the app makes for a recording: a texture voice where the recordings table gives
    // its file name a texture, the recording as it is otherwise.
    static platform::AudioPlayer playerFor(platform::AudioSystem& system, std::filesystem::path const& path);

    // The table's files that are not in the directory, in table order.
    static std::vector<std::string> missingRecordings(std::filesystem::path const& directory);
    // Every file of the table probed once (see probeRecording): those missing, unplayable or
    // damaged at their start, in table order.
    static std::vector<platform::RecordingProblems::Problem> checkRecordings(std::filesystem::path const& directory);

private:
    PlayerMaker m_makePlayer;
    std::filesystem::path m_resourcePath;
    std::array<platform::AudioPlayer, playerSlotCount> m_players;
};

}
