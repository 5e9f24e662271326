#pragma once
// The settings store: a flat, app-wide map from text keys to 32-bit integers or texts, kept in
// SQLite in the per-user data dir (<dir>/settings.db). Every set is one transaction, durable
// against a process kill once it is written. A write that fails (disk full, I/O error, the file
// locked) is never dropped: the store keeps it, reads return it, and it is written again at the
// next set, at flush() and when the store closes. Reads never write. Main thread only.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // A stored value: an integer or a text.
    using Value = std::variant<std::int32_t, std::string>;
    struct Entry {
        std::string_view key;
        Value value;
    };

    // Opens (creating if needed) <dir>/settings.db; the directory is created if missing.
    // - A file that is not a store (not a database, foreign schema, failing integrity check) is
    //   moved aside to settings.db.corrupt-<UTC> with its -wal/-shm, one error line says where,
    //   and a fresh store is made.
    // - A store that can be read but not written (a read-only file or folder, a full disk, an
    //   I/O error on write, a newer version's file) is read, and its values carried into a fresh
    //   settings.db; the original is kept aside untouched as settings.db.kept-<UTC>. Where no
    //   fresh file can be made either, the store plays on the values it read, in memory, says so
    //   in one line (saving() is false) and carries them to disk once it can (flush()).
    // - A FIFO, socket, device or folder in the store's place is refused at once (nothing opens
    //   it): one line, and the session runs on an in-memory store that is never saved.
    // Throws std::runtime_error only when another process holds the file locked.
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& dir);
    // A store that lives only as long as the object (tests, headless runs without a data dir).
    static std::unique_ptr<SettingsStore> openInMemory();

    // Writes what is still held (one last try) and closes.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool hasKey(std::string_view key) const;
    // Missing key: the default. A value of another type under the key (a text, a real, a
    // blob): the default, and one error line naming the key and what it holds. Never writes.
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
    std::string getString(std::string_view key, std::string_view defaultValue) const;
    // One key holds one value of one type: a set replaces whatever was there, of either type.
    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string_view value);
    // Several keys, of either type, in one transaction: after a kill either all of them are
    // stored or none (a payout and the level it was earned on). Retried as a whole.
    void setMany(std::initializer_list<Entry> values);

    // Makes every set through the store while it lives, until commit(), one transaction: an
    // unlock, its price and the coins it cost go to disk together or not at all. Reads inside
    // see the sets made so far. Without commit() (an exception went through) those sets are
    // forgotten. Transactions nest; the outermost one writes.
    class Transaction {
    public:
        explicit Transaction(SettingsStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        void end(bool committed);
        SettingsStore& store_;
        bool done_ = false;
    };

    // Writes what an earlier write could not, or carries values held in memory to disk. Called
    // every frame: with nothing held it makes no SQLite call; while writes keep failing it tries
    // once every kFlushesBetweenRetries calls.
    void flush();
    static constexpr int kFlushesBetweenRetries = 60;
    // False while progress is not reaching the disk: writes failing and held in memory, values
    // read from a store that cannot be written, or a refused file. One log line when it turns
    // false and one when it turns true again.
    bool saving() const;

    std::filesystem::path path() const { return path_; }  // empty for in-memory

private:
    enum class Backing {
        File,     // the store's file
        Memory,   // meant to live in memory (tests, headless runs)
        Held,     // in memory for now: the values go to path_ as soon as a file can be made
        Refused,  // in memory for the session: path_ is nothing this store may open
    };
    using Values = std::map<std::string, Value, std::less<>>;

    SettingsStore(sqlite3* db, std::filesystem::path path, Backing backing);
    void prepareStatements();
    void finalizeStatements();
    // Goes on with db (a fresh store file) in place of the in-memory one.
    void adopt(sqlite3* db);
    // The value set but not yet on disk (the open transaction's first), or nullptr.
    const Value* unwritten(std::string_view key) const;
    // Positions select_ on the row of key. 1: row found, 0: no row, -1: error (logged).
    int seek(std::string_view key, const char* what) const;
    void set(std::string_view key, Value value);
    // Writes the held sets in one transaction; false (they stay held, why says why) on failure.
    bool writeHeld(std::string* why);
    // Held backing: carries every value into a fresh store file at path_; true when it did (kept:
    // where what was there went), else why it could not.
    bool carryToDisk(std::string* why, std::filesystem::path* kept);
    // A store opened on values held in memory: carried to disk now if it can be, with one line.
    static std::unique_ptr<SettingsStore> openHeld(std::unique_ptr<SettingsStore> store, const std::string& what);
    // The line for a change of saving(): why it stopped, or how it came back.
    void noteSaving(const std::string& why);
    // One error line per key: what it holds is not what was asked for.
    void warnType(std::string_view key, const char* holds, const char* wanted, const std::string& fallback) const;
    std::string where() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;  // reused by every read
    sqlite3_stmt* upsert_ = nullptr;  // reused by every set
    std::filesystem::path path_;
    Backing backing_;
    Values held_;         // set, not yet written (a write failed, or it is being retried)
    Values transaction_;  // set inside the open Transaction
    int transactionDepth_ = 0;
    bool transactionAborted_ = false;
    int flushWait_ = 0;          // flushes left before the next retry
    bool reportedSaving_ = true;  // what the last line about saving said
    mutable std::set<std::string, std::less<>> typeWarned_;  // keys already named for their type
};

}  // namespace engine
