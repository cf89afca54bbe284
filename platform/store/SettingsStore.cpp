#include "platform/store/SettingsStore.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/ObserverList.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsFile.h"

namespace nimbrel::platform {

namespace {

// How soon unsynchronised changes reach the disk, and how the retries of a failing write back
// off (a full disk or a read-only folder should not be hammered every second).
constexpr double saveDelay = 1.0;
constexpr double longestRetryDelay = 60.0;

// Equal in type as well as value: nlohmann's == calls 1 and 1.0 equal, but a write that turns
// an integer into a float is a change that must reach the disk.
bool sameValue(nlohmann::json const& a, nlohmann::json const& b)
{
    return a.type() == b.type() && a == b;
}

}

// How the store works: `values` holds the JSON object that is (or will be) on disk, including
// values of kinds the store does not write, so nothing of the user's file is dropped. A write
// that changes a value marks the store dirty and arms a one-shot timer on the run loop; when it
// fires, or at synchronize() or destruction, the whole object is written atomically. A write
// that fails leaves the store dirty, logs once until a write succeeds again, and re-arms the
// timer with a growing delay. Observers are called after every write, equal or not.
struct SettingsStore::Impl : std::enable_shared_from_this<Impl> {
    std::filesystem::path file; // empty: in memory only
    RunLoop* loop { nullptr };
    nlohmann::json values = nlohmann::json::object();
    bool dirty { false };
    // An unusable file could not be moved aside at open: it must be moved before anything is
    // written over it.
    bool unusableFileInPlace { false };
    bool failing { false };
    bool closed { false };
    std::string lastError;
    double retryDelay { saveDelay };
    std::shared_ptr<Timer> saveTimer;
    BeforeReplaceHook beforeReplace;

    // Every observer hears every key and picks its own (a store has a handful of observers).
    ObserverList<std::string const&> observers;

    nlohmann::json const* find(std::string_view key) const
    {
        auto it = values.find(std::string(key));
        return it == values.end() ? nullptr : &*it;
    }

    void open()
    {
        // Left by a process killed in the middle of a write; nothing of ours is writing yet.
        removeAbandonedTemporaries(file);
        auto loaded = loadSettingsFile(file);
        switch (loaded.outcome) {
        case LoadedSettings::Outcome::Missing:
            return;
        case LoadedSettings::Outcome::Loaded:
            values = std::move(loaded.values);
            return;
        case LoadedSettings::Outcome::Unusable:
            break;
        }
        auto const moved = moveAside(file);
        if (moved.ok()) {
            log("Settings file " + file.string() + " " + loaded.problem + "; moved it aside to " + moved->string()
                + " and starting from default settings");
            return;
        }
        unusableFileInPlace = true;
        log("Settings file " + file.string() + " " + loaded.problem + " and could not be moved aside (" + moved.error()
            + "); starting from default settings and leaving the file untouched");
    }

    void write(std::string_view key, nlohmann::json value)
    {
        std::string name(key);
        auto it = values.find(name);
        if (it == values.end() || !sameValue(*it, value)) {
            values[name] = std::move(value);
            markDirty();
        }
        notify(name);
    }

    void remove(std::string_view key)
    {
        std::string name(key);
        if (values.erase(name) > 0)
            markDirty();
        notify(name);
    }

    void notify(std::string const& key)
    {
        // An observer may drop the store's last user while being told.
        auto keepAlive = shared_from_this();
        observers.notify(key);
    }

    void markDirty()
    {
        if (file.empty() || closed)
            return;
        dirty = true;
        scheduleSave(saveDelay);
    }

    void scheduleSave(double delay)
    {
        if (!loop || (saveTimer && saveTimer->isValid()))
            return;
        // Common mode: a long drag on a slider must not hold back the write.
        saveTimer = loop->scheduleTimer(
            delay, false,
            [weak = weak_from_this()](Timer&) {
                if (auto self = weak.lock())
                    self->save();
            },
            RunLoopMode::Common);
    }

    // The last write: on failure one line says what is lost (whether or not earlier failures were
    // logged already), and nothing is retried.
    bool close()
    {
        if (closed)
            return !dirty;
        loop = nullptr;
        bool const saved = save(/* quiet: the line below says it all */ true);
        closed = true;
        if (saveTimer)
            saveTimer->invalidate();
        if (!saved)
            log("Could not save settings to " + file.string() + " at exit: " + lastError
                + "; the changes since the last save are lost");
        return saved;
    }

    bool save(bool quiet = false)
    {
        if (!dirty || closed)
            return !dirty;
        Status status = Done {};
        if (unusableFileInPlace) {
            if (auto const moved = moveAside(file); moved.ok()) {
                unusableFileInPlace = false;
                log("Moved the unusable settings file aside to " + moved->string());
            } else {
                status = Status::failure("the unusable file there could not be moved aside (" + moved.error() + ")");
            }
        }
        if (status.ok())
            status = writeFileAtomically(file, serializeSettings(values), beforeReplace);
        if (!status.ok()) {
            lastError = status.error();
            if (!failing && !quiet)
                log("Could not save settings to " + file.string() + ": " + status.error()
                    + "; keeping changes in memory and retrying");
            failing = true;
            scheduleSave(retryDelay);
            retryDelay = std::min(retryDelay * 2, longestRetryDelay);
            return false;
        }
        if (failing)
            log("Saved settings to " + file.string() + " again");
        failing = false;
        retryDelay = saveDelay;
        dirty = false;
        if (saveTimer)
            saveTimer->invalidate();
        return true;
    }
};

SettingsStore::SettingsStore()
    : m_impl(std::make_shared<Impl>())
{
}

SettingsStore::SettingsStore(std::filesystem::path file, RunLoop* loop)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->file = std::move(file);
    m_impl->loop = loop;
    if (!m_impl->file.empty())
        m_impl->open();
}

std::unique_ptr<SettingsStore> SettingsStore::readOnlyCopy(std::filesystem::path const& file)
{
    auto store = std::make_unique<SettingsStore>();
    auto loaded = loadSettingsFile(file);
    if (loaded.outcome == LoadedSettings::Outcome::Loaded)
        store->m_impl->values = std::move(loaded.values);
    else if (loaded.outcome == LoadedSettings::Outcome::Unusable)
        log("Settings file " + file.string() + " " + loaded.problem + "; using default settings");
    return store;
}

SettingsStore::~SettingsStore()
{
    // The last chance to write; no retry is scheduled, the loop may be going away too.
    m_impl->close();
}

std::int64_t SettingsStore::integerForKey(std::string_view key) const
{
    auto const* value = m_impl->find(key);
    if (!value)
        return 0;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    // Large positive numbers read back from the file arrive as unsigned.
    if (value->is_number_unsigned()) {
        auto const number = value->get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
    }
    return 0;
}

double SettingsStore::floatForKey(std::string_view key) const
{
    // An integer reads as its float value: "rainVolume": 90 in a hand-edited file means 90.0.
    auto const* value = m_impl->find(key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

bool SettingsStore::boolForKey(std::string_view key) const
{
    auto const* value = m_impl->find(key);
    return value && value->is_boolean() ? value->get<bool>() : false;
}

std::string SettingsStore::stringForKey(std::string_view key) const
{
    auto const* value = m_impl->find(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool SettingsStore::hasKey(std::string_view key) const
{
    return m_impl->find(key) != nullptr;
}

bool SettingsStore::holdsNumber(std::string_view key) const
{
    auto const* value = m_impl->find(key);
    return value && value->is_number();
}

void SettingsStore::setInteger(std::int64_t value, std::string_view key)
{
    m_impl->write(key, value);
}

void SettingsStore::setFloat(double value, std::string_view key)
{
    m_impl->write(key, value);
}

void SettingsStore::setBool(bool value, std::string_view key)
{
    m_impl->write(key, value);
}

void SettingsStore::setString(std::string value, std::string_view key)
{
    m_impl->write(key, std::move(value));
}

void SettingsStore::remove(std::string_view key)
{
    m_impl->remove(key);
}

bool SettingsStore::synchronize()
{
    return m_impl->save();
}

bool SettingsStore::close()
{
    return m_impl->close();
}

Subscription SettingsStore::observe(std::string key, Observer observer)
{
    return m_impl->observers.add([key = std::move(key), observer = std::move(observer)](std::string const& written) {
        if (written == key)
            observer(written);
    });
}

std::filesystem::path const& SettingsStore::file() const
{
    return m_impl->file;
}

void SettingsStore::setBeforeReplaceHook(BeforeReplaceHook hook)
{
    m_impl->beforeReplace = std::move(hook);
}

}
