/*
 * Runs the command line inside the test process, with both standard descriptors pointed at
 * temporary files for the call, so writes that bypass stdio are caught too. The process id in file
 * and folder names keeps concurrent test processes apart.
 */
#include "InProcessCommand.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "app/CommandLine.h"

namespace nimbrel::testing {

namespace fs = std::filesystem;

namespace {

// Sends one of the standard streams to a file until finish() gives back what was written.
class StreamCapture {
public:
    StreamCapture(std::FILE* stream, int fd, char const* name)
        : m_stream(stream)
        , m_fd(fd)
        , m_file(fs::temp_directory_path() / ("nimbrel-" + std::string(name) + "-" + std::to_string(::getpid())))
    {
        // Text already buffered belongs to the old destination, so it is flushed before the
        // descriptor moves.
        std::fflush(m_stream);
        m_saved = ::dup(m_fd);
        int const file = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, m_fd);
        ::close(file);
    }

    std::string finish()
    {
        // Flushed while the descriptor still leads to the file; after the restore, buffered text
        // would miss the capture.
        std::fflush(m_stream);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        std::ifstream in(m_file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(m_file);
        return text;
    }

private:
    std::FILE* m_stream;
    int m_fd;
    fs::path m_file;
    int m_saved { -1 };
};

}

CommandOutcome runNimbrel(std::vector<std::string> args)
{
    // Inserted before the pointers are taken, since it shifts the strings; { "render" } gives a
    // count of 2.
    args.insert(args.begin(), "nimbrel");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    StreamCapture errors(stderr, STDERR_FILENO, "stderr");
    StreamCapture output(stdout, STDOUT_FILENO, "stdout");
    int const status = runCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string outputText = output.finish();
    return { status, errors.finish(), std::move(outputText) };
}

fs::path scratchPath(std::string const& name)
{
    static struct Scratch {
        fs::path dir = fs::temp_directory_path() / ("nimbrel-scratch-" + std::to_string(::getpid()));
        Scratch() { fs::create_directories(dir); }
        ~Scratch()
        {
            // With an error code, a failed removal does not throw out of the destructor.
            std::error_code error;
            fs::remove_all(dir, error);
        }
    } const scratch;
    return scratch.dir / name;
}

}
