#pragma once

#include <filesystem>
#include <vector>

namespace nimbrel::bench {

// Recordings for the audio benchmarks, made once with the ffmpeg tool and kept in the build tree:
// looping beds laid out as the sound bank lays them out (AAC, 48 kHz stereo, loop tags, a 30.7 s
// loop) and a 6 s one-shot clap.
struct BenchRecordings {
    std::vector<std::filesystem::path> beds; // distinct files
    std::filesystem::path clap;
};

BenchRecordings benchRecordings();

}
