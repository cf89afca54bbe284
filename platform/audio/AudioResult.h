#pragma once

#include "platform/Result.h"

namespace nimbrel::platform {

// The audio layer's names for the platform's result type.
template <typename T> using AudioResult = Result<T>;
using AudioDone = Done;
using AudioStatus = Status;

}
