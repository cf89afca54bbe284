#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Subscription.h"
#include "platform/store/AtomicFile.h"

namespace nimbrel::platform {

class RunLoop;

// The per-user key-value store: typed values (64-bit integer, float, boolean, and strings for
// our own keys). An absent key, or a value of another type, reads as 0 / 0.0 / false / "" (a
// float read also accepts an integer).
//
// Observers are per key and are called synchronously on the writing thread before the write
// returns, also when the written value equals the stored one, while their subscription lives; an
// observer may end its own subscription or write during a notification.
//
// Persistence (when opened on a file): JSON, written atomically (temporary file in the same
// directory, fsync, rename, fsync of the directory). Unsynchronised writes reach disk within
// about a second (debounced on the run loop) and at a clean exit (synchronize() or the
// destructor); synchronize() writes at once. Main thread only.
class SettingsStore {
public:
    using Observer = std::function<void(std::string_view key)>;

    // An in-memory store with no file (tests, offline renders with no --data-dir).
    SettingsStore();
    // Opens the store kept at `file`. Temporary files left by an interrupted write are removed.
    // An unreadable, corrupt, nested or non-regular file is moved
    // aside as "settings.json.corrupt-<UTC time>" (one log line) and the store starts empty; a
    // missing file is a fresh start. A failing write is logged once, and the store stays dirty
    // and retries. `loop` (which must outlive the store) debounces writes; without one, writes
    // stay in memory until synchronize() or destruction.
    explicit SettingsStore(std::filesystem::path file, RunLoop* loop = nullptr);
    // An in-memory store starting from the values in `file`, which is only read: never written,
    // moved aside or cleaned up, so it may be used beside the app that owns the file (`nimbrel
    // render --data-dir`). An unusable file is logged and the store starts empty.
    static std::unique_ptr<SettingsStore> readOnlyCopy(std::filesystem::path const& file);
    ~SettingsStore();
    SettingsStore(SettingsStore const&) = delete;
    SettingsStore& operator=(SettingsStore const&) = delete;

    std::int64_t integerForKey(std::string_view key) const;
    double floatForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;
    bool hasKey(std::string_view key) const;
    // True when the key holds a number (integer or float), so a text or flag can be told from 0.
    bool holdsNumber(std::string_view key) const;

    void setInteger(std::int64_t value, std::string_view key);
    void setFloat(double value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setString(std::string value, std::string_view key);
    void remove(std::string_view key);

    // Writes all pending changes through to storage at once. False when the write failed (it
    // is logged and retried later).
    bool synchronize();

    // The final write at exit (the destructor does it when nobody did): pending changes go to
    // storage once; a failure is logged in one line saying they are lost, whatever was logged
    // before. Later changes stay in memory only. False when the write failed.
    bool close();

    [[nodiscard]] Subscription observe(std::string key, Observer observer);

    // The file the store is kept in; empty for an in-memory store.
    std::filesystem::path const& file() const;

    // Test seam for the writer: see BeforeReplaceHook (AtomicFile.h).
    void setBeforeReplaceHook(BeforeReplaceHook hook);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

// Where the store lives: DIR/settings.json with --data-dir, else
// $XDG_CONFIG_HOME/nimbrel/settings.json, else ~/.config/nimbrel/settings.json.
std::filesystem::path defaultSettingsFile(std::filesystem::path const& dataDir = {});

}
