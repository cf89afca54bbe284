/*
 * Prepares buffers and signal handlers in advance, so that a crashing process can still write a
 * report. install() fills the static directory and version buffers before it registers
 * handleFatalSignal(), which reads them without a lock. The handler composes the file path and the
 * header in fixed-size Line objects on its stack, writes the header, appends the stack frames and
 * raises the signal again under its default action.
 */
#include "app/AnalyticsCrashReporter.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/log/Log.h"

namespace nimbrel::AnalyticsCrashReporter {

namespace {

// Prepared at install time: the handler must not allocate.
char g_directory[1024];
char g_version[64];
bool g_installed = false;

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

char const* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// A tiny async-signal-safe text builder over a fixed buffer.
struct Line {
    char text[1400];
    std::size_t length { 0 };
    void add(char const* s)
    {
        // Stops at 1399 characters, leaving one byte for the terminator the handler puts after the
        // path. Text beyond that is dropped.
        while (*s && length + 1 < sizeof text)
            text[length++] = *s++;
    }
    void addNumber(long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        bool const negative = value < 0;
        // Negated as unsigned because the lowest long long has no positive counterpart; -5 gives
        // 5.
        unsigned long long v
            = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        // Digits come out lowest first, and the body runs at least once so that 0 prints as "0".
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 23);
        // Pads with leading zeros: 7 with minDigits 2 is stored as '7', '0' and comes out as "07".
        while (n < minDigits && n < 23)
            digits[n++] = '0';
        if (negative)
            add("-");
        // Reads the digits back in reverse. When the text is full, n must still count down or the
        // loop would not end.
        while (n)
            if (length + 1 < sizeof text)
                text[length++] = digits[--n];
            else
                --n;
    }
    void write(int fd) const
    {
        std::size_t done = 0;
        // write() may take only part of the text, so the rest is offered again. An error ends the
        // attempt and leaves a shorter report.
        while (done < length) {
            ssize_t const n = ::write(fd, text + done, length - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
};

// Civil date from days since 1970 (Howard Hinnant's algorithm): no locale, no allocation.
void addUtcTime(Line& line, long long seconds)
{
    // Rounds down for times before 1970 too: -1 second is day -1, second 86399, where plain
    // division would give day 0 and a negative second.
    long long const days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    long long const secondOfDay = seconds - days * 86400;
    // Counts from 1 March of year 0, which puts the leap day at the end of a year. For 1797171725,
    // days is 20800 and z 740268, so era is 5, doe 9783, yoe 26, doy 287 and mp 9. That gives day
    // 13, month 12, year 2026.
    long long const z = days + 719468;
    long long const era = (z >= 0 ? z : z - 146096) / 146097;
    long long const doe = z - era * 146097;
    long long const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long const mp = (5 * doy + 2) / 153;
    long long const day = doy - (153 * mp + 2) / 5 + 1;
    long long const month = mp < 10 ? mp + 3 : mp - 9;
    // Years here start in March, so January and February (mp 10 and 11) belong to the next
    // calendar year.
    long long const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.addNumber(year, 4);
    line.add("-");
    line.addNumber(month, 2);
    line.add("-");
    line.addNumber(day, 2);
    line.add("T");
    line.addNumber(secondOfDay / 3600, 2);
    line.add(":");
    line.addNumber(secondOfDay / 60 % 60, 2);
    line.add(":");
    line.addNumber(secondOfDay % 60, 2);
    line.add("Z");
}

void handleFatalSignal(int signal)
{
    // Read once, so the file name and the header carry the same time.
    long long const now = static_cast<long long>(::time(nullptr));
    Line path;
    path.add(g_directory);
    path.add("/crash-");
    path.addNumber(now);
    path.add("-");
    path.addNumber(::getpid());
    path.add(".txt");
    path.text[path.length] = '\0';

    // O_EXCL keeps an existing report from being overwritten: the open fails and the signal is
    // raised again without a new report.
    int const fd = ::open(path.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        Line head;
        head.add("signal: ");
        head.addNumber(signal);
        head.add(" ");
        head.add(signalName(signal));
        head.add("\ntime: ");
        addUtcTime(head, now);
        head.add(" (");
        head.addNumber(now);
        head.add(")\nversion: ");
        head.add(g_version);
        head.add("\nstack:\n");
        // Written before the stack is walked, so the signal, time and version are already in the
        // file if unwinding fails.
        head.write(fd);
        void* frames[64];
        int const count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Let the signal do what it would have done: default action, raised again.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}

bool install(std::filesystem::path const& directory, std::string const& version)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // A path of 960 bytes or more is refused, so the copy below never cuts the directory short.
    if (error || directory.native().size() >= sizeof g_directory - 64) {
        platform::log("Crash reports are off: cannot use " + directory.string() + ": " + error.message());
        return false;
    }
    // Both copies leave the last byte of their static buffer at zero, so the text stays
    // terminated. A version longer than 63 bytes is cut.
    std::strncpy(g_directory, directory.c_str(), sizeof g_directory - 1);
    std::strncpy(g_version, version.c_str(), sizeof g_version - 1);
    if (g_installed)
        return true;
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);
    struct sigaction action { };
    action.sa_handler = handleFatalSignal;
    sigemptyset(&action.sa_mask);
    // The default action is restored as the handler is entered, so a repeat of the same signal
    // does not enter it again.
    action.sa_flags = SA_RESETHAND;
    for (int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
    g_installed = true;
    return true;
}

}
