/*
 * Replaces a file's contents by way of a temporary sibling and a rename, and clears away siblings
 * that interrupted writes left. Both entry points resolve the target and build the temporary
 * name's prefix the same way, so the cleanup searches the directory the write used. A write goes
 * through create, write, sync, close, hook, rename and directory sync in that order, and a failure
 * before the rename leaves the target as it was.
 */
#include "platform/store/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::platform {

namespace {

// mkstemp() replaces the six X of "<name>.tmp-XXXXXX".
constexpr char temporarySuffix[] = ".tmp-";
// Must equal the number of X in the mkstemp() template below, since the cleanup matches names by
// length.
constexpr std::size_t temporaryRandomPart = 6;

std::string describe(std::string_view what, std::filesystem::path const& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// write() may take only part of the data, so the rest is offered again: 4096 of 10000 bytes taken
// leaves 5904. On false, errno still holds the cause for the caller.
bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        ssize_t const written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a write lands in: the target of a symbolic link (so a link into a dotfiles folder
// survives), else the path itself.
std::filesystem::path destinationOf(std::filesystem::path const& file)
{
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        auto resolved = std::filesystem::canonical(file, error);
        if (!error)
            return resolved;
    }
    return file;
}

void syncDirectory(std::filesystem::path const& directory)
{
    // Makes the rename itself durable. The new contents are already in place whatever this
    // returns (some file systems refuse to sync a directory), so a failure is not an error.
    int const fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}

Status writeFileAtomically(
    std::filesystem::path const& file, std::string_view contents, BeforeReplaceHook const& beforeReplace)
{
    auto const target = destinationOf(file);
    // A bare file name has an empty parent path, which stands for the current directory.
    auto directory = target.parent_path();
    if (directory.empty())
        directory = ".";

    std::error_code created;
    std::filesystem::create_directories(directory, created);
    if (created)
        return Status::failure("cannot create the folder " + directory.string() + ": " + created.message());

    // It sits beside the target because rename() cannot cross file systems. mkstemp() writes the
    // chosen name into this string, which later steps use as the path.
    std::string temporary = (directory / (target.filename().string() + temporarySuffix + "XXXXXX")).string();
    int const fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Status::failure(describe("cannot create a file in", directory, errno));
    ::fchmod(fd, 0600);

    // errno is saved first, as close() and unlink() may overwrite it before the message is built.
    auto abandon = [&](std::string_view what) {
        int const error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Status::failure(describe(what, temporary, error));
    };
    if (!writeAll(fd, contents))
        return abandon("cannot write");
    // Synced before the rename; otherwise a power loss could leave the new name on contents that
    // never reached the disk.
    if (::fsync(fd) != 0)
        return abandon("cannot sync");
    // close() can still report a write error. abandon() is not used here because it would close
    // the descriptor a second time.
    if (::close(fd) != 0) {
        int const error = errno;
        ::unlink(temporary.c_str());
        return Status::failure(describe("cannot write", temporary, error));
    }

    if (beforeReplace && !beforeReplace(temporary))
        return Status::failure("the write was abandoned before " + target.string() + " was replaced");

    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int const error = errno;
        ::unlink(temporary.c_str());
        return Status::failure(describe("cannot replace", target, error));
    }
    syncDirectory(directory);
    return Done {};
}

void removeAbandonedTemporaries(std::filesystem::path const& file)
{
    auto const target = destinationOf(file);
    std::string const prefix = target.filename().string() + temporarySuffix;
    auto directory = target.parent_path();
    if (directory.empty())
        directory = ".";
    std::error_code error;
    // The error_code overloads do not throw: a missing or unreadable directory just ends the loop.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string const name = it->path().filename().string();
        // For "a.json" the prefix "a.json.tmp-" has 11 characters, so only names of 17 pass:
        // "a.json.tmp-Ab12Cd" does, "a.json.tmp-old" does not.
        if (name.size() != prefix.size() + temporaryRandomPart || !name.starts_with(prefix))
            continue;
        std::error_code ignored;
        // is_regular_file() follows links, so links need their own test.
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

}
