#include "platform/store/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::platform {

namespace {

// What the holder wrote: its first line, at most a line's worth (the file is small; a larger one
// was not written by us and is not read whole).
std::string recordedAddress(int fd)
{
    char text[1024];
    ssize_t const got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return {};
    std::string address(text, static_cast<std::size_t>(got));
    address = address.substr(0, address.find('\n'));
    return address;
}

}

DataFolderLock::Attempt DataFolderLock::acquire(std::filesystem::path const& folder)
{
    Attempt attempt;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto const file = folder / fileName;
    // O_NOFOLLOW and O_NONBLOCK: a symlink or a FIFO planted in its place is refused, not followed
    // or waited on.
    int const fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        attempt.problem = "cannot open " + file.string() + ": " + std::strerror(errno);
        return attempt;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        attempt.problem = file.string() + " is not a regular file";
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int const failure = errno;
        if (failure == EWOULDBLOCK) {
            attempt.outcome = Outcome::HeldElsewhere;
            attempt.address = recordedAddress(fd);
        } else {
            attempt.problem = "cannot lock " + file.string() + ": " + std::strerror(failure);
        }
        ::close(fd);
        return attempt;
    }
    attempt.outcome = Outcome::Held;
    attempt.lock.reset(new DataFolderLock(fd));
    attempt.lock->recordAddress({}); // what an earlier holder wrote is no longer true
    return attempt;
}

DataFolderLock::~DataFolderLock()
{
    recordAddress({});
    ::close(m_fd);
}

void DataFolderLock::recordAddress(std::string const& address)
{
    std::string const text = address.empty() ? std::string() : address + "\n";
    if (::ftruncate(m_fd, 0) != 0)
        return;
    if (!text.empty())
        (void)!::pwrite(m_fd, text.data(), text.size(), 0);
}

}
