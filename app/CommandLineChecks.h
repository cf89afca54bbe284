#pragma once

#include <filesystem>
#include <string>

namespace nimbrel {

// Checks shared by the commands, as CLI11 validator messages (empty string: fine).

// An audio file the app can write: .wav, .flac or .m4a.
std::string checkAudioFilePath(std::string const& text);

// The directory the running program is in; empty when it cannot be told.
std::filesystem::path executableDirectory();

// A one-line bar on standard error, redrawn at most every whole percent; draws nothing when
// standard error is not a terminal.
class ProgressBar {
public:
    ProgressBar();
    void operator()(double fraction);

private:
    bool m_terminal { false };
    int m_shown { -1 };
};

}
