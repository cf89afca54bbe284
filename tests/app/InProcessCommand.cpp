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

CommandOutcome runNimbrel(std::vector<std::string> args)
{
    args.insert(args.begin(), "nimbrel");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    std::fflush(stderr);
    auto const capture = fs::temp_directory_path() / ("nimbrel-stderr-" + std::to_string(::getpid()));
    int const saved = ::dup(STDERR_FILENO);
    int const file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    int const status = runCommandLine(static_cast<int>(argv.size()), argv.data());
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(capture);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(capture);
    return { status, errors };
}

fs::path scratchPath(std::string const& name)
{
    static struct Scratch {
        fs::path dir = fs::temp_directory_path() / ("nimbrel-scratch-" + std::to_string(::getpid()));
        Scratch() { fs::create_directories(dir); }
        ~Scratch()
        {
            std::error_code error;
            fs::remove_all(dir, error);
        }
    } const scratch;
    return scratch.dir / name;
}

}
