#pragma once

#include <string>
#include <utility>
#include <variant>

namespace nimbrel::platform {

// A failure on its way up: the one-line message naming what failed. A Result of any type is
// built from it, so a failure passes to a caller whose result holds another type unchanged.
struct Failure {
    std::string message;
};

// The outcome of anything that can fail in Nimbrel (a file, a device, a page message, a command
// line): a value, or a clear one-line message naming what failed. Nothing throws past it.
//
// It is [[nodiscard]]: a failure is handled (logged, shown, handed up) or, where ignoring it is
// right, dropped on purpose with a cast to void and a comment saying why:
//
//     static_cast<void>(store.flush()); // best effort at exit: a failure was logged already
//
// Handing a failure up unchanged is what NIMBREL_TRY and NIMBREL_TRY_STATUS (below) are for.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_value(std::in_place_index<1>, std::move(failure))
    {
    }
    static Result failure(std::string message) { return Failure { std::move(message) }; }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_value); }
    T const& value() const { return std::get<0>(m_value); }
    T& operator*() { return value(); }
    T const& operator*() const { return value(); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    // Empty when ok().
    std::string const& error() const
    {
        static std::string const none;
        return ok() ? none : std::get<1>(m_value).message;
    }

private:
    std::variant<T, Failure> m_value;
};

// For operations with no value: success (`return Done {};`) or an error message.
struct Done { };
using Status = Result<Done>;

}

// Hands a failure up to the caller, whose own return type is any Result (or Status):
//
//     NIMBREL_TRY(auto decoder, Decoder::open(path));   // declares `decoder` from the value
//     NIMBREL_TRY(layout, LayoutLoader::load(file));     // or assigns an existing variable
//     NIMBREL_TRY_STATUS(writer->finish());              // a Status, or a value not needed
//
// The failure's message passes up unchanged; where a caller adds context to it, it tests the
// result itself. NIMBREL_TRY declares a hidden variable named after the line: one per line.
#define NIMBREL_TRY_JOIN_(a, b) a##b
#define NIMBREL_TRY_NAME_(line) NIMBREL_TRY_JOIN_(nimbrelTried, line)
#define NIMBREL_TRY(target, expression)                                                                                \
    auto NIMBREL_TRY_NAME_(__LINE__) = (expression);                                                                   \
    if (!NIMBREL_TRY_NAME_(__LINE__).ok())                                                                             \
        return ::nimbrel::platform::Failure { NIMBREL_TRY_NAME_(__LINE__).error() };                                   \
    target = std::move(NIMBREL_TRY_NAME_(__LINE__).value())
#define NIMBREL_TRY_STATUS(expression)                                                                                 \
    do {                                                                                                               \
        if (auto nimbrelTried = (expression); !nimbrelTried.ok())                                                      \
            return ::nimbrel::platform::Failure { nimbrelTried.error() };                                              \
    } while (false)
