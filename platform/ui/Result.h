#pragma once

#include "platform/Result.h"

namespace nimbrel::ui {

// The UI layer uses the platform's result type under its plain names.
using platform::Done;
using platform::Result;
using platform::Status;

}
