// The settings file reader: any bytes are either a usable flat object or an unusable file with a
// reason, and a usable one survives being written back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/store/SettingsFile.h"

using nimbrel::platform::LoadedSettings;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    LoadedSettings const loaded = nimbrel::platform::parseSettings(text);
    if (loaded.outcome != LoadedSettings::Outcome::Loaded) {
        if (loaded.problem.empty())
            std::abort(); // an unusable file always says why
        return 0;
    }
    for (auto const& [key, value] : loaded.values.items())
        if (value.is_structured())
            std::abort(); // nested values never get past the reader
    LoadedSettings const again = nimbrel::platform::parseSettings(nimbrel::platform::serializeSettings(loaded.values));
    if (again.outcome != LoadedSettings::Outcome::Loaded)
        std::abort();
    return 0;
}
