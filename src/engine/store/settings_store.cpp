#include "engine/store/settings_store.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
// ANY in a strict table keeps each value exactly as bound: an integer stays an integer and a text
// that looks like a number stays a text, so the type of the last set is the type read back.
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Only another process holding the file blocks us; wait a little for it, never long enough to be
// felt as a hitch in play.
constexpr int kBusyTimeoutMs = 250;

// Why a store could not be opened. moveAside: the file itself is the problem (garbage, damaged,
// foreign schema, unreadable), so putting it out of the way and starting afresh is the cure. Locks
// held by another process, memory or disk exhaustion are not: moving the file then would lose data.
struct OpenFailure {
    std::string why;
    bool moveAside;
    bool unwritable = false;  // read fine, but a write did not commit
};

bool isFileProblem(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
            return false;
        default:
            return true;
    }
}

OpenFailure sqliteFailure(sqlite3* db, int code, std::string_view step) {
    std::string why(step);
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {std::move(why), isFileProblem(code)};
}

// Runs a statement that yields at most one row whose first column is read as text (pragmas).
// Returns the text, or nothing for no row; throws OpenFailure on error.
std::string queryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw sqliteFailure(db, rc, sql);
    std::string out;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw sqliteFailure(db, rc, sql);
    return out;
}

void exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw sqliteFailure(db, rc, sql);
}

// Checks, without writing, that a database holds exactly our table. Returns true when it holds
// nothing at all (a new or empty file), which is ours to set up.
bool inspectSchema(sqlite3* db) {
    const std::string objects = queryText(db, "SELECT count(*) FROM sqlite_schema");
    const std::string version = queryText(db, "PRAGMA user_version");
    if (objects == "0" && version == "0") return true;
    if (std::atoll(version.c_str()) > kSchemaVersion)  // a newer game's store: ours to keep, not to change
        throw OpenFailure{"written by a newer version (schema version " + version + ")", true, true};
    if (version != std::to_string(kSchemaVersion))
        throw OpenFailure{"not a settings store of this version (schema version " + version + ")", true};
    const std::string columns = queryText(
        db, "SELECT group_concat(name || ':' || type || ':' || pk, ',') FROM pragma_table_info('settings')");
    if (columns != "key:TEXT:1,value:ANY:0") throw OpenFailure{"wrong schema (" + columns + ")", true};
    return false;
}

void createSchema(sqlite3* db) {
    exec(db, "BEGIN IMMEDIATE");
    try {
        exec(db, kCreateTable);
        exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// A store that reads but cannot take a write (a file format newer than this SQLite writes, a
// file the system will not let us change) would lose every set of the session: prove at open
// that a write commits. Rewriting the schema version in place changes nothing stored.
void checkWritable(sqlite3* db) {
    const int rc = sqlite3_exec(db,
                                ("BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(kSchemaVersion) +
                                 "; COMMIT")
                                    .c_str(),
                                nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    OpenFailure failure = sqliteFailure(db, rc, "cannot be written");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    failure.unwritable = true;
    throw failure;
}

// The reason goes into one log line: first line of it only, and not a page of it.
std::string oneLine(std::string text) {
    if (auto nl = text.find('\n'); nl != std::string::npos) text = text.substr(0, nl) + " ...";
    if (text.size() > 200) text = text.substr(0, 200) + " ...";
    return text;
}

void closeDb(sqlite3* db) {
    if (db) sqlite3_close_v2(db);
}

// Checks an existing file through a read-only connection, which neither checkpoints nor deletes
// its -wal when closed: a file that turns out not to be ours is moved aside exactly as it was.
void probeExisting(const std::string& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    try {
        if (rc != SQLITE_OK) throw sqliteFailure(db, rc, "open");
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        const std::string check = queryText(db, "PRAGMA integrity_check");
        if (check != "ok") throw OpenFailure{"integrity check failed: " + oneLine(check), true};
        inspectSchema(db);
    } catch (...) {
        closeDb(db);
        throw;
    }
    closeDb(db);
}

// Opens one database, setting it up when empty; throws OpenFailure. file is ":memory:" for an
// in-memory store.
sqlite3* openDb(const std::string& file, bool inMemory) {
    std::error_code ec;
    if (!inMemory && fs::exists(file, ec)) probeExisting(file);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK) throw sqliteFailure(db, rc, "open");
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (sqlite3_db_readonly(db, "main") == 1) throw OpenFailure{"the file is read-only", true, true};
        const bool empty = inspectSchema(db);
        if (!inMemory) {
            // Durability: WAL with synchronous=NORMAL. A commit is in the WAL file (in the OS page
            // cache at least) before the set returns, so every acknowledged write survives a kill of
            // the process; only a power loss or kernel crash can lose the last few, and even then
            // the database stays consistent. FULL costs about 5x per write for that case alone.
#ifdef __EMSCRIPTEN__
            // The browser's file system has no shared memory for a WAL: a rollback journal.
            queryText(db, "PRAGMA journal_mode = DELETE");
#else
            queryText(db, "PRAGMA journal_mode = WAL");
#endif
            exec(db, "PRAGMA synchronous = NORMAL");
        }
        if (empty) createSchema(db);
        if (!inMemory) checkWritable(db);
        return db;
    } catch (...) {
        closeDb(db);
        throw;
    }
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// Moves file (and its -wal/-shm) to file<kind><stamp>; returns the new main path.
fs::path moveAside(const fs::path& file, const std::string& why, std::string_view kind) {
    const std::string base = std::string(kind) + utcStamp();
    fs::path target = withSuffix(file, base);
    for (int n = 2; fs::exists(target) || fs::exists(withSuffix(target, "-wal")); ++n)
        target = withSuffix(file, base + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec && fs::exists(file))
        throw std::runtime_error("Settings store " + file.string() + " is unreadable (" + why +
                                 ") and could not be moved aside: " + ec.message());
    for (const char* aux : {"-wal", "-shm"}) {
        const fs::path from = withSuffix(file, aux);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, withSuffix(target, aux), ec);
        // A leftover journal of the old file must never be replayed into the fresh one.
        if (ec && !fs::remove(from, ec) && fs::exists(from))
            throw std::runtime_error("Settings store " + file.string() + ": could not move aside " +
                                     from.string() + ": " + ec.message());
    }
    return target;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    // PERSISTENT: these live as long as the store and are reused by every get and set.
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("Settings store: ") + sqlite3_errmsg(db));
    return stmt;
}

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// Resets a statement when a read or write is done, so no read transaction stays open and no
// binding outlives the caller's views.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};


}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("Settings store: cannot create directory " + dir.string() + ": " + ec.message());
    const fs::path file = dir / "settings.db";
    try {
        return std::unique_ptr<SettingsStore>(new SettingsStore(openDb(file.string(), false), file));
    } catch (const OpenFailure& failure) {
        if (!failure.moveAside || !fs::exists(file, ec))
            throw std::runtime_error("Settings store " + file.string() + " cannot be opened: " + failure.why);
        // Kept aside, never deleted: an unwritable store may well hold the player's progress.
        const fs::path aside = moveAside(file, failure.why, failure.unwritable ? ".unwritable-" : ".corrupt-");
        logError("Settings store " + file.string() + (failure.unwritable ? " cannot be written (" : " was unreadable (") +
                 failure.why + "); moved aside to " + aside.string() + "; starting from defaults");
#ifdef __EMSCRIPTEN__
        EM_ASM({ if (Module.zvPersist) Module.zvPersist(); });
#endif
    }
    try {
        return std::unique_ptr<SettingsStore>(new SettingsStore(openDb(file.string(), false), file));
    } catch (const OpenFailure& failure) {
        throw std::runtime_error("Settings store " + file.string() + " cannot be created: " + failure.why);
    }
}

std::unique_ptr<SettingsStore> SettingsStore::openInMemory() {
    try {
        return std::unique_ptr<SettingsStore>(new SettingsStore(openDb(":memory:", true), {}));
    } catch (const OpenFailure& failure) {
        throw std::runtime_error("In-memory settings store cannot be created: " + failure.why);
    }
}

SettingsStore::SettingsStore(sqlite3* db, fs::path path) : db_(db), path_(std::move(path)) {
    try {
        select_ = prepare(db_, kSelect);
        upsert_ = prepare(db_, kUpsert);
    } catch (...) {
        sqlite3_finalize(select_);
        closeDb(db_);
        throw;
    }
}

SettingsStore::~SettingsStore() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    closeDb(db_);
}

int SettingsStore::seek(std::string_view key, const char* what) const {
    int rc = bindText(select_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) return 1;
    if (rc == SQLITE_DONE) return 0;
    logError("Settings store " + (path_.empty() ? std::string("(in memory)") : path_.string()) + ": " + what +
             " \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db_));
    return -1;
}

bool SettingsStore::hasKey(std::string_view key) const {
    ResetOnExit done{select_};
    return seek(key, "hasKey") == 1;
}

std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    ResetOnExit done{select_};
    if (seek(key, "getInt") != 1 || sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return defaultValue;
    const sqlite3_int64 v = sqlite3_column_int64(select_, 0);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return defaultValue;  // only a foreign writer could have put it there
    return static_cast<std::int32_t>(v);
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
    ResetOnExit done{select_};
    if (seek(key, "getString") != 1 || sqlite3_column_type(select_, 0) != SQLITE_TEXT)
        return std::string(defaultValue);
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
    if (!text) return std::string(defaultValue);  // out of memory while converting
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) {
    ResetOnExit done{upsert_};
    write(key, sqlite3_bind_int(upsert_, 2, value), "setInt");
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    ResetOnExit done{upsert_};
    write(key, bindText(upsert_, 2, value), "setString");
}

void SettingsStore::setInts(std::initializer_list<std::pair<std::string_view, std::int32_t>> values) {
    const auto fail = [&](std::string_view key) {
        logError("Settings store " + (path_.empty() ? std::string("(in memory)") : path_.string()) +
                 ": setInts \"" + std::string(key) + "\" failed, none of " + std::to_string(values.size()) +
                 " values saved: " + sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logError("Settings store " + (path_.empty() ? std::string("(in memory)") : path_.string()) +
                 ": setInts was not saved: " + sqlite3_errmsg(db_));
        return;
    }
    for (const auto& [key, value] : values) {
        ResetOnExit done{upsert_};
        int rc = sqlite3_bind_int(upsert_, 2, value);
        if (rc == SQLITE_OK) rc = bindText(upsert_, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE) return fail(key);
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("COMMIT");
#ifdef __EMSCRIPTEN__
    if (!path_.empty()) EM_ASM({ if (Module.zvPersist) Module.zvPersist(); });  // see write()
#endif
}

void SettingsStore::write(std::string_view key, int rc, const char* what) {
    if (rc == SQLITE_OK) rc = bindText(upsert_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
#ifdef __EMSCRIPTEN__
    // In the browser the file lives in the page's memory; the page copies it to IndexedDB
    // (web/shell.js, zvPersist) after every write, and after moving a bad file aside.
    if (rc == SQLITE_DONE && !path_.empty()) EM_ASM({ if (Module.zvPersist) Module.zvPersist(); });
#endif
    if (rc == SQLITE_DONE) return;
    logError("Settings store " + (path_.empty() ? std::string("(in memory)") : path_.string()) + ": " + what +
             " \"" + std::string(key) + "\" was not saved: " + sqlite3_errmsg(db_));
}


}  // namespace engine
