// nimbrel-gallery: the app with the page tests' gallery as its first screen. It takes every
// option of `nimbrel` plus `--layout-test FILE`, the gallery's layout.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "platform/ui/Application.h"
#include "support/GalleryController.h"

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    std::filesystem::path layout;
    for (int index = 0; index < argc; ++index) {
        if (std::string_view(argv[index]) == "--layout-test" && index + 1 < argc)
            layout = argv[++index];
        else
            arguments.push_back(argv[index]);
    }
    std::error_code error;
    if (layout.empty() || !std::filesystem::is_regular_file(layout, error)) {
        std::fprintf(stderr, "nimbrel-gallery: --layout-test FILE: give an existing layout file\n");
        return 2;
    }
    return nimbrel::runCommandLine(
        static_cast<int>(arguments.size()), arguments.data(), [layout](nimbrel::ScreenContext const& context) {
            return nimbrel::ui::GalleryController::make(context.application, layout);
        });
}
