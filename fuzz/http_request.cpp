// What the server reads from a request before any file is touched: the path's mapping onto the
// two roots, the Range header, the Host/Origin/Cookie checks and the conditional headers. The
// input is split at newlines into target, Host, Origin, Cookie, Range and If-Range.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

#include "platform/web/AccessPolicy.h"
#include "platform/web/ByteRange.h"
#include "platform/web/FileValidators.h"
#include "platform/web/StaticFiles.h"

namespace fs = std::filesystem;
using namespace nimbrel::web;

namespace {

// Two small roots with a file outside them, made once per process.
struct Roots {
    fs::path base = fs::temp_directory_path() / ("nimbrel-fuzz-http-" + std::to_string(::getpid()));
    std::unique_ptr<StaticFiles> files;

    Roots()
    {
        fs::create_directories(base / "web");
        fs::create_directories(base / "resources" / "www");
        std::ofstream(base / "web" / "index.html") << "<!doctype html>";
        std::ofstream(base / "resources" / "heavy.m4a") << "m4a";
        std::ofstream(base / "resources" / "www" / "summer.html") << "<p>";
        std::ofstream(base / "secret.txt") << "secret";
        files = std::make_unique<StaticFiles>(base / "web", base / "resources");
    }
    ~Roots() { fs::remove_all(base); }
};

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Roots roots;
    static AccessPolicy const loopback(true, "", 8470);
    static AccessPolicy const lan(false, "0123456789abcdef0123456789abcdef", 8470);

    std::array<std::string_view, 6> fields {};
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    for (auto& field : fields) {
        auto const newline = rest.find('\n');
        field = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view {} : rest.substr(newline + 1);
    }
    auto const [target, host, origin, cookie, range, ifRange] = fields;

    for (AccessPolicy const* policy : { &loopback, &lan })
        for (bool const upgrade : { false, true })
            (void)policy->check({ target, host, origin, cookie, upgrade });

    FileLookup const file = roots.files->resolve(target.substr(0, target.find('?')));
    if (file) {
        // Whatever is served lies inside one of the roots.
        auto const where = file.path.string();
        if (where.find((roots.base / "web").string()) != 0 && where.find((roots.base / "resources").string()) != 0)
            std::abort();
    }
    RangeRequest const answer = parseRange(range, size, 1024);
    if (answer.kind == RangeRequest::Kind::Partial && (answer.first > answer.last || answer.last >= size))
        std::abort();
    FileValidators const validators = validatorsFor(size, fs::file_time_type::clock::now());
    (void)ifRangeHolds(ifRange, validators);
    (void)browserCopyIsCurrent(ifRange, cookie, validators);
    return 0;
}
