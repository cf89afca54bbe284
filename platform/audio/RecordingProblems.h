#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace nimbrel::platform {

// The recordings one audio system could not play, or played only in part. Each file is told
// once, in one log line naming it and the reason, however often it is opened or wraps; the list
// is there for a command's summary line. The decode worker reports too: thread-safe.
class RecordingProblems {
public:
    enum class Kind {
        Missing, // no such file
        Unplayable, // there, but cannot be opened or decoded at all: the storm plays without it
        Damaged, // plays, with undecodable stretches skipped
    };
    struct Problem {
        std::filesystem::path file;
        Kind kind;
        std::string reason;
    };

    // Logs unless the file was reported before, or is missing (callers list missing files).
    void report(std::filesystem::path const& file, Kind kind, std::string const& reason);
    std::vector<Problem> list() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Problem> m_problems;
};

// For the end of a summary line: "; damaged or missing recordings: heavy.m4a (damaged),
// thunder1.m4a (missing)", or nothing when every recording played.
std::string summaryNote(std::vector<RecordingProblems::Problem> const& problems);

}
