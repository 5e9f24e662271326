#pragma once
// The settings store: a flat, app-wide map from text keys to 32-bit integers or texts, kept in
// SQLite in the per-user data dir (<dir>/settings.db). Every set is one autocommitted write, durable
// against a process kill once it returns. Reads never write. Main thread only.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // Opens (creating if needed) <dir>/settings.db; the directory is created if missing. A file that
    // is not a usable store (not a database, wrong schema, failing integrity check, unreadable) is
    // moved aside to settings.db.corrupt-<UTC timestamp> with its -wal/-shm, one error line says
    // where it went, and a fresh store is created. A store that reads but does not take a write
    // (checked at open by a write that changes nothing: a newer file format, a read-only file) is
    // kept aside the same way as settings.db.unwritable-<UTC timestamp>. Throws std::runtime_error only when no store can
    // be had at all (directory not creatable or not writable, file locked by another process).
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& dir);
    // A store that lives only as long as the object (tests, headless runs without a data dir).
    static std::unique_ptr<SettingsStore> openInMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool hasKey(std::string_view key) const;
    // Missing key, or a text stored under it: the default. Never writes.
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
    // Missing key, or an integer stored under it: the default. Never writes.
    std::string getString(std::string_view key, std::string_view defaultValue) const;
    // One key holds one value of one type: a set replaces whatever was there, of either type.
    // A failed write (disk full...) logs one error line and returns; the game goes on.
    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string_view value);
    // Several integers in one transaction: after a kill either all of them are stored or none
    // (a payout and the level it was earned on). A failed write logs one line and stores none.
    void setInts(std::initializer_list<std::pair<std::string_view, std::int32_t>> values);

    std::filesystem::path path() const { return path_; }  // empty for in-memory

private:
    SettingsStore(sqlite3* db, std::filesystem::path path);
    // Positions select_ on the row of key. 1: row found, 0: no row, -1: error (logged).
    int seek(std::string_view key, const char* what) const;
    // Binds key and runs upsert_; rc is the result of binding the value. Logs a failure.
    void write(std::string_view key, int rc, const char* what);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;  // reused by every read
    sqlite3_stmt* upsert_ = nullptr;  // reused by every set
    std::filesystem::path path_;
};

}  // namespace engine
