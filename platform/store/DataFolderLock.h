#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace nimbrel::platform {

// One running app per data folder: an exclusive flock(2) on "nimbrel.lock" in the folder, held
// for the life of this object. Two instances on one folder would each save over the other's
// settings, the last save winning. The kernel releases the lock when the process ends however it
// ends, so a crash leaves no stale lock behind; the file itself stays.
//
// The holder writes its page's address into the file (mode 0600: with --listen it carries the
// access token) so that a second start can say where the running app is.
class DataFolderLock {
public:
    enum class Outcome {
        Held, // this process holds the folder
        HeldElsewhere, // another process does: `address` is what it wrote (may be empty)
        Unavailable, // no lock file can be made (a read-only folder): `problem` says why
    };
    struct Attempt {
        Outcome outcome { Outcome::Unavailable };
        std::unique_ptr<DataFolderLock> lock; // with Held
        std::string address; // with HeldElsewhere
        std::string problem; // with Unavailable
    };

    // Makes the folder if needed and takes the lock without waiting.
    static Attempt acquire(std::filesystem::path const& folder);

    ~DataFolderLock();
    DataFolderLock(DataFolderLock const&) = delete;
    DataFolderLock& operator=(DataFolderLock const&) = delete;

    // Replaces what the file says with `address` (one line).
    void recordAddress(std::string const& address);

    static constexpr char const* fileName = "nimbrel.lock";

private:
    explicit DataFolderLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};

}
