#pragma once

#include <string>
#include <utility>
#include <variant>

namespace nimbrel::platform {

// The outcome of an operation at a boundary (a file, a device, a page message): a value, or a
// clear one-line message naming what failed. Nothing in the platform layer throws past it.
template <typename T> class Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    static Result failure(std::string message) { return Result(Error { std::move(message) }); }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(m_value); }
    T const& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    T const& operator*() const { return value(); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    // Empty when ok().
    std::string const& error() const
    {
        static std::string const none;
        return ok() ? none : std::get<Error>(m_value).message;
    }

private:
    struct Error {
        std::string message;
    };
    explicit Result(Error error)
        : m_value(std::move(error))
    {
    }
    std::variant<T, Error> m_value;
};

// For operations with no value: success or an error message.
struct Done { };
using Status = Result<Done>;

}
