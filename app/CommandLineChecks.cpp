/*
 * Shared helpers for the commands: output paths are judged by the audio writer itself, the
 * program's folder comes from a /proc link, and progress redraws one terminal line.
 */
#include "app/CommandLineChecks.h"

#include <cstdio>
#include <unistd.h>

#include "platform/audio/AudioFileWriter.h"

namespace nimbrel {

std::string checkAudioFilePath(std::string const& text)
{
    return platform::AudioFileWriter::supports(text) ? std::string() : "'" + text + "' must end in .wav, .flac or .m4a";
}

std::filesystem::path executableDirectory()
{
    std::error_code error;
    auto const exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path {} : exe.parent_path();
}

ProgressBar::ProgressBar()
    : m_terminal(::isatty(STDERR_FILENO) != 0)
{
}

void ProgressBar::operator()(double fraction)
{
    // Truncated, so 0.999 stays at 99 and the newline waits for the full 100.
    int const percent = static_cast<int>(fraction * 100);
    if (!m_terminal || percent == m_shown)
        return;
    m_shown = percent;
    // Forty cells: 50 percent gives 20 marks, then 20 spaces of padding.
    int const filled = percent * 40 / 100;
    std::fprintf(stderr, "\rrendering [%.*s%*s] %3d%%", filled, "########################################", 40 - filled,
        "", percent);
    if (percent >= 100)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

}
