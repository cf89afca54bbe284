/*
 * Reads a whole regular file into memory under a byte limit and reports the result as an outcome.
 * The size is checked twice, from fstat() before reading and against the running total during it.
 * Each return after a successful open closes the descriptor first, and a failure discards any text
 * read so far.
 */
#include "platform/store/BoundedFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::platform {

namespace {

BoundedFile failed(BoundedFile::Outcome outcome, std::string problem)
{
    return { .outcome = outcome, .text = {}, .problem = std::move(problem) };
}

BoundedFile tooLarge(std::size_t limit)
{
    return failed(BoundedFile::Outcome::TooLarge, "is larger than " + std::to_string(limit) + " bytes");
}

}

BoundedFile readBoundedFile(std::filesystem::path const& file, std::size_t limit)
{
    int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return failed(BoundedFile::Outcome::Missing, {});
        return failed(BoundedFile::Outcome::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
    }
    // Checks the opened descriptor, not the path, so the file examined is the one read even if the
    // path is replaced meanwhile.
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(BoundedFile::Outcome::Unreadable, "is not a regular file");
    }
    // A file of exactly the limit is accepted.
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        ::close(fd);
        return tooLarge(limit);
    }
    BoundedFile read { .outcome = BoundedFile::Outcome::Read, .text = {}, .problem = {} };
    read.text.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 65536> buffer {};
    for (;;) {
        ssize_t const got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved before close(), which may change errno.
            int const error = errno;
            ::close(fd);
            return failed(BoundedFile::Outcome::Unreadable, std::string("cannot be read: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        // Tested before appending: with a limit of 100000, a first chunk of 65536 fits, and a
        // second of 40000 would make 105536 and is refused.
        if (read.text.size() + static_cast<std::size_t>(got) > limit) {
            ::close(fd);
            return tooLarge(limit); // it grew while being read
        }
        read.text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return read;
}

}
