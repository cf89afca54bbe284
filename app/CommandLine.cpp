#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/RenderCommand.h"

namespace nimbrel {

int runCommandLine(int argc, char** argv)
{
    CLI::App app { "Nimbrel: rain and thunder for sleeping, relaxing and studying", "nimbrel" };
    app.set_version_flag("--version", std::string("nimbrel ") + NIMBREL_VERSION);
    RenderOptions renderOptions;
    auto* render = addRenderCommand(app, renderOptions);
    try {
        app.parse(argc, argv);
    } catch (CLI::ParseError const& error) {
        int const status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    if (render->parsed())
        return runRenderCommand(renderOptions);
    return 0;
}

}
