/*
 * Keeps one entry per file path behind a mutex, logs a new one outside the lock, and turns a copy
 * of the list into summary text.
 */
#include "platform/audio/RecordingProblems.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace nimbrel::platform {

namespace {

char const* describe(RecordingProblems::Kind kind)
{
    switch (kind) {
    case RecordingProblems::Kind::Missing:
        return "missing";
    case RecordingProblems::Kind::Unplayable:
        return "unplayable";
    case RecordingProblems::Kind::Damaged:
        return "damaged";
    }
    return "";
}

}

void RecordingProblems::report(std::filesystem::path const& file, Kind kind, std::string const& reason)
{
    {
        std::lock_guard lock(m_mutex);
        // The first report wins: a file listed as damaged stays so if it is later reported
        // unplayable. Search and insertion share one lock, so two threads reporting the same file
        // cannot both add and log it.
        if (std::any_of(m_problems.begin(), m_problems.end(), [&](Problem const& known) { return known.file == file; }))
            return;
        m_problems.push_back({ file, kind, reason });
    }
    // A missing recording is told where it is looked for (every command lists the missing ones
    // at its start): listed here for the summary, not logged twice.
    if (kind == Kind::Missing)
        return;
    std::string const consequence
        = kind == Kind::Damaged ? "; it plays with those stretches silent" : "; storms play without it";
    log("Recording " + escapedForLog(file.string()) + " is " + describe(kind) + ": " + escapedForLog(reason)
        + consequence);
}

std::vector<RecordingProblems::Problem> RecordingProblems::list() const
{
    // The copy is made under the lock, so the caller can walk it while the decode worker goes on
    // reporting.
    std::lock_guard lock(m_mutex);
    return m_problems;
}

std::string summaryNote(std::vector<RecordingProblems::Problem> const& problems)
{
    std::string text;
    for (auto const& problem : problems) {
        // Only the first entry finds the text empty and gets the lead-in.
        text += text.empty() ? "; damaged or missing recordings: " : ", ";
        text += escapedForLog(problem.file.filename().string()) + " (" + describe(problem.kind) + ")";
    }
    return text;
}

}
