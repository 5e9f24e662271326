#include "engine/store/store_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "engine/core/log.h"

namespace engine::store_file {
namespace {

constexpr int kSchemaVersion = 1;
// ANY in a strict table keeps each value exactly as bound: an integer stays an integer and a text
// that looks like a number stays a text, so the type of the last set is the type read back.
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kCopyInto =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Only another process holding the file blocks us; wait a little for it, never long enough to be
// felt as a hitch in play.
constexpr int kBusyTimeoutMs = 250;

Failure::Kind kindOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Failure::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
            return Failure::Damaged;
        default:
            return Failure::Unreadable;
    }
}

Failure failure(sqlite3* db, int rc, std::string_view step) { return {kindOf(rc), sqliteError(db, rc, step)}; }

// Runs a statement that yields at most one row whose first column is read as text (pragmas).
std::string queryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw failure(db, rc, sql);
    std::string out;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw failure(db, rc, sql);
    return out;
}

void exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw failure(db, rc, sql);
}

// The reason goes into one log line: first line of it only, and not a page of it.
std::string oneLine(std::string text) {
    if (auto nl = text.find('\n'); nl != std::string::npos) text = text.substr(0, nl) + " ...";
    if (text.size() > 200) text = text.substr(0, 200) + " ...";
    return text;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

constexpr const char* kJournals[] = {"-wal", "-shm", "-journal"};

void removeWithJournals(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    for (const char* j : kJournals) fs::remove(withSuffix(file, j), ec);
}

// A rollback journal or a WAL with frames in it: what lies in the main file alone is not the store.
bool journalWaiting(const std::string& file) {
    std::error_code ec;
    for (const char* j : {"-wal", "-journal"}) {
        const auto size = fs::file_size(withSuffix(file, j), ec);
        if (!ec && size > 0) return true;
    }
    return false;
}

// The file as an URI that reads it as it lies on disk: no locks, no -shm, no journal.
std::string immutableUri(const std::string& file) {
    std::string uri = "file:";
    for (char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// Runs fn on a read-only connection to file, which neither checkpoints nor deletes its -wal when
// closed. When the system will not let it be read that way (no -shm can be made on a full disk or
// in a read-only folder) and no journal waits beside it, once more on the file as it lies.
template <class F>
auto readOnly(const std::string& file, F&& fn) {
    for (bool asItLies : {false, true}) {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READONLY | (asItLies ? SQLITE_OPEN_URI : 0);
        try {
            const int rc = sqlite3_open_v2(asItLies ? immutableUri(file).c_str() : file.c_str(), &db, flags, nullptr);
            if (rc != SQLITE_OK) throw failure(db, rc, "open");
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            auto result = fn(db);
            closeDb(db);
            return result;
        } catch (const Failure& f) {
            closeDb(db);
            if (asItLies || f.kind != Failure::Unreadable || journalWaiting(file)) throw;
        }
    }
    throw Failure{Failure::Unreadable, "unreachable"};
}

// Checks, without writing, that a database holds our table, or nothing at all.
Version inspectSchema(sqlite3* db) {
    const std::string objects = queryText(db, "SELECT count(*) FROM sqlite_schema");
    const std::string version = queryText(db, "PRAGMA user_version");
    if (objects == "0" && version == "0") return Version::Empty;
    if (std::atoll(version.c_str()) > kSchemaVersion) return Version::Newer;
    if (version != std::to_string(kSchemaVersion))
        throw Failure{Failure::Damaged, "not a settings store of this version (schema version " + version + ")"};
    const std::string columns = queryText(
        db, "SELECT group_concat(name || ':' || type || ':' || pk, ',') FROM pragma_table_info('settings')");
    if (columns != "key:TEXT:1,value:ANY:0") throw Failure{Failure::Damaged, "wrong schema (" + columns + ")"};
    return Version::Ours;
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

// Copies the rows that `select` yields (key, value) into `to`'s settings table in one transaction.
int copyRows(sqlite3* from, const char* select, sqlite3* to) {
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* insert = nullptr;
    int n = 0;
    const auto done = [&] {
        sqlite3_finalize(rows);
        sqlite3_finalize(insert);
    };
    try {
        int rc = sqlite3_prepare_v2(from, select, -1, &rows, nullptr);
        if (rc != SQLITE_OK) throw failure(from, rc, "read");
        rc = sqlite3_prepare_v2(to, kCopyInto, -1, &insert, nullptr);
        if (rc != SQLITE_OK) throw failure(to, rc, "copy");
        exec(to, "BEGIN IMMEDIATE");
        while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
            sqlite3_bind_value(insert, 1, sqlite3_column_value(rows, 0));
            sqlite3_bind_value(insert, 2, sqlite3_column_value(rows, 1));
            const int wrc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (wrc != SQLITE_DONE) throw failure(to, wrc, "copy");
            ++n;
        }
        if (rc != SQLITE_DONE) throw failure(from, rc, "read");
        exec(to, "COMMIT");
    } catch (...) {
        sqlite3_exec(to, "ROLLBACK", nullptr, nullptr, nullptr);
        done();
        throw;
    }
    done();
    return n;
}

// A store that reads but cannot take a write would lose every set of the session: prove at open
// that a write commits. Rewriting the schema version in place changes nothing stored.
void checkWritable(sqlite3* db) {
    const std::string sql = "BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    Failure f = failure(db, rc, "a test write");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw f;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The fresh copy a carry writes, and the name it takes once it is whole: the one that is there
// tells, after a kill, how far the carry got.
fs::path freshName(const fs::path& file) { return withSuffix(file, ".new"); }
fs::path readyName(const fs::path& file) { return withSuffix(file, ".ready"); }

void renameWhole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw Failure{Failure::Unwritable, "cannot rename " + from.string() + ": " + ec.message()};
}

// Puts the whole fresh copy in the store's place, keeping what is there aside.
void switchTo(const fs::path& ready, const fs::path& file, fs::path* keptAs) {
    std::error_code ec;
    bool any = fs::exists(file, ec);
    for (const char* j : kJournals) any = any || fs::exists(withSuffix(file, j), ec);
    if (any) {
        try {
            const fs::path kept = moveAside(file, "kept", ".kept-");
            if (keptAs) *keptAs = kept;
        } catch (const std::runtime_error& e) {
            throw Failure{Failure::Unwritable, e.what()};
        }
    }
    renameWhole(ready, file);
}

}  // namespace

void closeDb(sqlite3* db) {
    if (db) sqlite3_close_v2(db);
}

std::string sqliteError(sqlite3* db, int rc, std::string_view what) {
    std::string out(what);
    out += ": ";
    out += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return oneLine(out);
}

std::string refusedPlace(const fs::path& file) {
    for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path p = withSuffix(file, suffix);
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // nothing there (yet)
            return std::string("something that cannot be looked at (") + std::strerror(errno) + ")";
        }
        if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0) return "a link to nothing at " + p.filename().string();
        if (S_ISREG(st.st_mode)) continue;
        const char* what = S_ISFIFO(st.st_mode)                          ? "a FIFO"
                           : S_ISSOCK(st.st_mode)                        ? "a socket"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISDIR(st.st_mode)                         ? "a folder"
                                                                         : "not a file";
        return suffix.empty() ? std::string(what) : std::string(what) + " at " + p.filename().string();
    }
    return {};
}

Version probe(const std::string& file) {
    return readOnly(file, [](sqlite3* db) {
        const std::string check = queryText(db, "PRAGMA integrity_check");
        if (check != "ok") throw Failure{Failure::Damaged, "integrity check failed: " + oneLine(check)};
        return inspectSchema(db);
    });
}

int readValues(const std::string& file, sqlite3* into) {
    return readOnly(file, [into](sqlite3* db) {
        // A newer version's table may have more columns; the key and the value are what we know.
        const std::string columns =
            queryText(db, "SELECT group_concat(name, ',') FROM pragma_table_info('settings') WHERE name IN ('key', 'value')");
        if (columns != "key,value" && columns != "value,key") return 0;
        return copyRows(db, "SELECT key, value FROM settings WHERE typeof(key) = 'text' AND value IS NOT NULL", into);
    });
}

sqlite3* openWritable(const std::string& file) {
    sqlite3* db = nullptr;
    try {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) throw failure(db, rc, "open");
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (sqlite3_db_readonly(db, "main") == 1) throw Failure{Failure::Unwritable, "the file is read-only"};
        const Version version = inspectSchema(db);
        if (version == Version::Newer) throw Failure{Failure::Unwritable, "written by a newer version"};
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
        if (version == Version::Empty) createSchema(db);
        checkWritable(db);
        return db;
    } catch (Failure& f) {
        closeDb(db);
        // The file read well before: whatever fails now is the writing side.
        if (f.kind == Failure::Unreadable) f.kind = Failure::Unwritable;
        throw;
    }
}

sqlite3* openMemory() {
    sqlite3* db = nullptr;
    try {
        const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) throw failure(db, rc, "open");
        createSchema(db);
        return db;
    } catch (...) {
        closeDb(db);
        throw;
    }
}

sqlite3* carry(sqlite3* from, const fs::path& file, fs::path* keptAs) {
    const fs::path fresh = freshName(file);
    removeWithJournals(fresh);  // a copy some earlier carry did not finish
    sqlite3* out = nullptr;
    try {
        out = openWritable(fresh.string());
        copyRows(from, "SELECT key, value FROM settings", out);
        const int rc = sqlite3_close(out);  // the last connection: its WAL goes into the file
        out = nullptr;
        std::error_code ec;
        if (rc != SQLITE_OK || fs::exists(withSuffix(fresh, "-wal"), ec))
            throw Failure{Failure::Unwritable, "the fresh copy could not be finished"};
        renameWhole(fresh, readyName(file));
    } catch (const Failure&) {
        closeDb(out);
        removeWithJournals(fresh);
        throw;
    }
    switchTo(readyName(file), file, keptAs);
    return openWritable(file.string());
}

void adoptLeftover(const fs::path& file) {
    std::error_code ec;
    removeWithJournals(freshName(file));  // never whole: the file in place is still the store
    if (!fs::exists(readyName(file), ec)) return;
    fs::path kept;
    try {
        switchTo(readyName(file), file, &kept);
        logInfo("Settings store " + file.string() + ": put in place the fresh copy an earlier run made" +
                (kept.empty() ? std::string() : "; what was there is kept as " + kept.string()));
    } catch (const Failure& f) {
        logError("Settings store " + file.string() + ": the fresh copy an earlier run made is left at " +
                 readyName(file).string() + " (" + f.why + ")");
    }
}

fs::path moveAside(const fs::path& file, const std::string& why, std::string_view kind) {
    const std::string base = std::string(kind) + utcStamp();
    fs::path target = withSuffix(file, base);
    for (int n = 2; fs::exists(target) || fs::exists(withSuffix(target, "-wal")); ++n)
        target = withSuffix(file, base + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec && fs::exists(file))
        throw std::runtime_error("Settings store " + file.string() + " (" + why + ") could not be moved aside: " +
                                 ec.message());
    for (const char* aux : kJournals) {
        const fs::path from = withSuffix(file, aux);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, withSuffix(target, aux), ec);
        // A leftover journal of the old file must never be replayed into the fresh one.
        if (ec && !fs::remove(from, ec) && fs::exists(from))
            throw std::runtime_error("Settings store " + file.string() + ": could not move aside " + from.string() +
                                     ": " + ec.message());
    }
    return target;
}

}  // namespace engine::store_file
