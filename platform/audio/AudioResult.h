#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace nimbrel::platform {

// The outcome of an audio operation at a boundary (a file, a device): a value, or a clear
// one-line error message naming what failed. Nothing in the audio layer throws past it.
template <typename T> class AudioResult {
public:
    AudioResult(T value)
        : m_value(std::move(value))
    {
    }
    static AudioResult failure(std::string message) { return AudioResult(Error { std::move(message) }); }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(m_value); }
    T const& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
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
    explicit AudioResult(Error error)
        : m_value(std::move(error))
    {
    }
    std::variant<T, Error> m_value;
};

// For operations with no value: success or an error message.
struct AudioDone { };
using AudioStatus = AudioResult<AudioDone>;

}
