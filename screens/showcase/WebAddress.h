#pragma once

#include <string_view>

namespace nimbrel {

// Whether a configured address may be handed to the page to open: an http or https address with
// a host, of printable ASCII without spaces, at most 2048 characters. Anything else (another
// scheme such as javascript: or file:, a bare word, a line break) is never opened.
bool isOpenableWebAddress(std::string_view address);

}
