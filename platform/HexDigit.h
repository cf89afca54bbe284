#pragma once

namespace nimbrel::platform {

// The value of one hexadecimal digit (either case), or -1 for any other character. Colours in
// layouts and %XX escapes in request paths both read digits with it.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
