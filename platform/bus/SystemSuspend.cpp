#include "platform/bus/SystemSuspend.h"

#include <chrono>
#include <sdbus-c++/sdbus-c++.h>

namespace nimbrel::platform {

namespace {
// logind answers at once (the suspend itself follows); a bus that does not answer is not waited on
// for long on the main thread.
constexpr auto answerTimeout = std::chrono::seconds(3);
}

std::string requestSystemSuspend(std::string const& busAddress)
{
    try {
        auto connection = busAddress.empty() ? sdbus::createSystemBusConnection()
                                             : sdbus::createSessionBusConnectionWithAddress(busAddress);
        connection->setMethodCallTimeout(answerTimeout);
        auto login = sdbus::createProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
        login->callMethod("Suspend").onInterface("org.freedesktop.login1.Manager").withArguments(false);
        return {};
    } catch (sdbus::Error const& error) {
        return error.getMessage().empty() ? std::string(error.what()) : error.getMessage();
    }
}

}
