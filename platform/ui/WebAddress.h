#pragma once

#include <string_view>

namespace nimbrel::ui {

// Whether an address may be handed to a page to open or share: an http or https address with a
// host, printable ASCII, at most 2048 characters, and nothing else.
bool isOpenableAddress(std::string_view address);

}
