/*
 * Keeps integers and texts under text keys in an SQLite table, with maps in front for sets that
 * have not been written yet. A set goes to transaction_ while a Transaction is open and to held_
 * otherwise; writeHeld puts everything in held_ into the database and empties it only on success.
 * Reads look in those maps before they ask the database. open() chooses the backing, and flush()
 * retries failed writes and moves a Held store from memory to a file. The two prepared statements
 * are shared, so each use has to reset its statement before the next.
 */
#include "engine/store/settings_store.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/store/store_file.h"

namespace engine {
namespace fs = std::filesystem;
namespace sf = store_file;

namespace {

constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
// A key that exists is overwritten in place, so it keeps one row and the value's type may change
// with a set.
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    // PERSISTENT: these live as long as the store and are reused by every get and set.
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("Settings store: ") + sqlite3_errmsg(db));
    return stmt;
}

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC tells SQLite not to copy the text, so it must stay alive and unchanged until
    // the binding is cleared. The length is passed along, so the view needs no terminating zero.
    return sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// Resets a statement when a read or write is done, so no read transaction stays open and no
// binding outlives the caller's views.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    // Declared before the first bind, it runs on each way out, also after a failed bind or step,
    // and leaves the statement ready for the next caller.
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

const char* typeName(int sqliteType) {
    switch (sqliteType) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real";
        case SQLITE_TEXT: return "a text";
        case SQLITE_BLOB: return "a blob";
        default: return "nothing usable";
    }
}

// In the browser the file lives in the page's memory; the page copies it to IndexedDB
// (web/shell.js, zvPersist) after every write, and after a file was moved aside or carried.
void persist() {
#ifdef __EMSCRIPTEN__
    // A page that doesn't define the hook is left alone.
    EM_ASM({ if (Module.zvPersist) Module.zvPersist(); });
#endif
}

}  // namespace

// Tries the cases in order: a place that can't hold a store, a file that can't be read, a damaged
// one, a normal open, and last a file that reads but takes no writes. A locked file throws at the
// probe, the open or the reading of values, because a lock passes and must not lead to a fresh
// store.
std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& dir) {
    const fs::path file = dir / "settings.db";
    const std::string name = "Settings store " + file.string();
    // The store owns db from here on. reportedSaving_ takes the starting state, so noteSaving
    // stays silent until that state changes.
    const auto make = [&](sqlite3* db, Backing backing, const std::string& line) {
        std::unique_ptr<SettingsStore> store(new SettingsStore(db, file, backing));
        if (!line.empty()) logError(line);
        store->reportedSaving_ = store->saving();
        return store;
    };
    const auto refuse = [&](const std::string& line) { return make(sf::openMemory(), Backing::Refused, line); };
    const auto busy = [&](const sf::Failure& f) { return std::runtime_error(name + " cannot be opened: " + f.why); };
    const auto unreadable = [&](const sf::Failure& f) {
        return refuse(name + " cannot be read (" + f.why + "); it is left as it is, this session plays from the "
                             "defaults and its progress is not being saved");
    };

    std::error_code ec;
    // An error here is not looked at; the attempts to open the file below settle what happens.
    fs::create_directories(dir, ec);
    if (const std::string what = sf::refusedPlace(file); !what.empty())
        return refuse(name + " is " + what + ", not a store file; it is not opened, and progress of this session is "
                             "not being saved");
    sf::adoptLeftover(file);
    // Asked only after adoptLeftover, so that whatever that call does at this path is taken into
    // account.
    bool existed = fs::exists(file, ec);

    // What the file holds, read without changing it. Only a file that is not a store is moved aside.
    std::string unwritable;  // why the file cannot take our writes; empty: as far as we know it can
    if (existed) {
        try {
            // A non-empty reason skips openWritable altogether, so a newer file is never opened
            // for writing by that call; its values are read and carried instead.
            if (sf::probe(file.string()) == sf::Version::Newer) unwritable = "it was written by a newer version of the game";
        } catch (const sf::Failure& f) {
            if (f.kind == sf::Failure::Busy) throw busy(f);
            // Damaged alone goes on to moveAside. Other failures may say nothing about the
            // content, so the file stays in place and the session is refused.
            if (f.kind != sf::Failure::Damaged) return unreadable(f);
            fs::path aside;
            try {
                aside = sf::moveAside(file, f.why, ".corrupt-");
            } catch (const std::runtime_error& e) {
                return refuse(std::string(e.what()) + "; this session plays from the defaults and its progress is not "
                                                      "being saved");
            }
            logError(name + " was unreadable (" + f.why + "); moved aside to " + aside.string() +
                     "; starting from defaults");
            persist();
            // From here on this counts as a first start: if creating the new file fails, its
            // remains are removed below instead of being read for values.
            existed = false;
        }
    }
    if (unwritable.empty()) {
        try {
            return make(sf::openWritable(file.string()), Backing::File, {});
        } catch (const sf::Failure& f) {
            if (f.kind == sf::Failure::Busy) throw busy(f);
            // Not the end yet: the reason is kept for the log line, and the values are still read
            // below.
            unwritable = f.why;
        }
    }

    if (!existed) {  // what a failed attempt at a new, empty store left: nothing of the player's
        // These are SQLite's side files next to the main one. The error_code form is used because
        // some of them may not exist.
        for (const char* j : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + j, ec);
    }
    // No store owns this connection until make() takes it, so the failure path below closes it by
    // hand.
    sqlite3* values = sf::openMemory();
    int count = 0;
    if (existed) {
        try {
            count = sf::readValues(file.string(), values);
        } catch (const sf::Failure& f) {
            sf::closeDb(values);
            if (f.kind == sf::Failure::Busy) throw busy(f);
            return unreadable(f);
        }
    }
    return openHeld(make(values, Backing::Held, {}),
                    existed ? name + " cannot be written (" + unwritable + "); its " + std::to_string(count) + " values"
                            : name + " cannot be created (" + unwritable + "); the defaults");
}

// The file reads but does not take a write, or no file can be made here: the values, held in
// memory, go into a fresh file as soon as one can be made (now, or at a later flush()).
std::unique_ptr<SettingsStore> SettingsStore::openHeld(std::unique_ptr<SettingsStore> store, const std::string& what) {
    std::string why;
    fs::path kept;
    if (store->carryToDisk(&why, &kept))
        logError(what + " were carried into a fresh store" +
                 (kept.empty() ? std::string() : " and the original is kept as " + kept.string()));
    else
        logError(what + " are played on in memory; progress is not being saved until a store can be written there (" +
                 why + ")");
    // A successful carry changed the backing from Held to File, so the state is taken again.
    // Otherwise the next set would log that saving had come back.
    store->reportedSaving_ = store->saving();
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::openInMemory() {
    try {
        return std::unique_ptr<SettingsStore>(new SettingsStore(sf::openMemory(), {}, Backing::Memory));
    } catch (const sf::Failure& failure) {
        throw std::runtime_error("In-memory settings store cannot be created: " + failure.why);
    }
}

// Takes over db even when it throws: the destructor doesn't run for an object whose constructor
// failed, so the connection is closed here.
SettingsStore::SettingsStore(sqlite3* db, fs::path path, Backing backing)
    : db_(db), path_(std::move(path)), backing_(backing) {
    try {
        prepareStatements();
    } catch (...) {
        sf::closeDb(db_);
        throw;
    }
}

void SettingsStore::prepareStatements() {
    try {
        select_ = prepare(db_, kSelect);
        upsert_ = prepare(db_, kUpsert);
    } catch (...) {
        finalizeStatements();
        throw;
    }
}

void SettingsStore::finalizeStatements() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = upsert_ = nullptr;
}

void SettingsStore::adopt(sqlite3* db) {
    sqlite3* old = db_;
    sqlite3_stmt* oldSelect = select_;
    sqlite3_stmt* oldUpsert = upsert_;
    db_ = db;
    try {
        prepareStatements();
    } catch (...) {
        sf::closeDb(db);
        db_ = old;
        select_ = oldSelect;
        upsert_ = oldUpsert;
        throw sf::Failure{sf::Failure::Unwritable, "the fresh store cannot be used"};
    }
    // The old statements belong to the old connection and are finalized before it is closed. With
    // the backing set to File, saving() depends on held_ alone and writeHeld calls persist().
    sqlite3_finalize(oldSelect);
    sqlite3_finalize(oldUpsert);
    sf::closeDb(old);
    backing_ = Backing::File;
}

SettingsStore::~SettingsStore() {
    // Zeroing flushWait_ makes flush() try now instead of counting down. Sets of a transaction
    // that is still open are not written, since they were never committed.
    if (transactionDepth_ == 0 && (!held_.empty() || backing_ == Backing::Held)) {
        flushWait_ = 0;
        flush();
        if (!saving())
            logError("Settings store " + where() + ": closing with progress that could not be saved" +
                     (held_.empty() ? std::string() : " (" + std::to_string(held_.size()) + " values)"));
    }
    finalizeStatements();
    sf::closeDb(db_);
}

std::string SettingsStore::where() const { return path_.empty() ? std::string("(in memory)") : path_.string(); }

// A Memory store counts as saving, as it was never meant to reach a disk. Held and Refused answer
// false even when held_ is empty, because their writes succeed only in memory. Sets inside an open
// Transaction don't count until it ends.
bool SettingsStore::saving() const {
    switch (backing_) {
        case Backing::File:
        case Backing::Memory:
            return held_.empty();
        case Backing::Held:
        case Backing::Refused:
            return false;
    }
    return false;
}

// Newest first: a set in the open transaction hides a held one, and either hides the row in the
// database. The pointer leads into the map, so use it before the next set or flush.
const SettingsStore::Value* SettingsStore::unwritten(std::string_view key) const {
    if (transactionDepth_ > 0)
        if (auto it = transaction_.find(key); it != transaction_.end()) return &it->second;
    if (auto it = held_.find(key); it != held_.end()) return &it->second;
    return nullptr;
}

// On success select_ stays on the row, so the caller needs its ResetOnExit in place before the
// call and must read the column before that ends. Callers treat -1 like a missing key: hasKey says
// false and the getters return the default.
int SettingsStore::seek(std::string_view key, const char* what) const {
    int rc = bindText(select_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) return 1;
    if (rc == SQLITE_DONE) return 0;
    logError("Settings store " + where() + ": " + what + " \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db_));
    return -1;
}

void SettingsStore::warnType(std::string_view key, const char* holds, const char* wanted,
                             const std::string& fallback) const {
    // emplace reports false for a key that is already there, so a value read every frame is logged
    // once. getInt and getString share the set, so the second of them stays silent too.
    if (!typeWarned_.emplace(key).second) return;
    logError("Settings store " + where() + ": \"" + std::string(key) + "\" holds " + holds + ", not " + wanted +
             "; reading the default " + fallback);
}

bool SettingsStore::hasKey(std::string_view key) const {
    if (unwritten(key)) return true;
    ResetOnExit done{select_};
    return seek(key, "hasKey") == 1;
}

std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    const auto fallback = [&](const char* holds) {
        warnType(key, holds, "an integer", std::to_string(defaultValue));
        return defaultValue;
    };
    if (const Value* v = unwritten(key)) {
        if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
        return fallback("a text");
    }
    ResetOnExit done{select_};
    if (seek(key, "getInt") != 1) return defaultValue;
    const int type = sqlite3_column_type(select_, 0);
    if (type != SQLITE_INTEGER) return fallback(typeName(type));
    const sqlite3_int64 v = sqlite3_column_int64(select_, 0);
    // SQLite integers have 64 bits: a stored 3000000000 is above 2147483647 and gives the default,
    // where a bare cast would return -1294967296.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return fallback("an integer wider than 32 bits");  // only a foreign writer could have put it there
    return static_cast<std::int32_t>(v);
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto fallback = [&](const char* holds) {
        warnType(key, holds, "a text", "\"" + std::string(defaultValue) + "\"");
        return std::string(defaultValue);
    };
    if (const Value* v = unwritten(key)) {
        if (const auto* s = std::get_if<std::string>(v)) return *s;
        return fallback("an integer");
    }
    ResetOnExit done{select_};
    if (seek(key, "getString") != 1) return std::string(defaultValue);
    const int type = sqlite3_column_type(select_, 0);
    if (type != SQLITE_TEXT) return fallback(typeName(type));
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
    if (!text) return std::string(defaultValue);  // out of memory while converting
    // The byte count is asked after sqlite3_column_text, so it belongs to that same UTF-8 text.
    // The copy is made before done resets the statement, which ends the life of the pointer.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) { set(key, value); }

// The copy is needed because the value may wait in a map long after the caller's view is gone.
void SettingsStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void SettingsStore::setMany(std::initializer_list<Entry> values) {
    // If a set throws, this is destroyed without a commit and the sets are dropped. Inside an
    // outer Transaction it only nests, and the write waits for the outer one.
    Transaction all(*this);
    for (const Entry& e : values) set(e.key, e.value);
    all.commit();
}

void SettingsStore::set(std::string_view key, Value value) {
    if (transactionDepth_ > 0) {
        transaction_.insert_or_assign(std::string(key), std::move(value));
        return;
    }
    // The value joins held_ first and then everything held is written, so earlier failures are
    // retried along with it, whatever flushWait_ says. A second set of a waiting key replaces its
    // value, so only the newest is written.
    held_.insert_or_assign(std::string(key), std::move(value));
    std::string why;
    if (!writeHeld(&why)) flushWait_ = kFlushesBetweenRetries;
    noteSaving(why);
}

bool SettingsStore::writeHeld(std::string* why) {
    if (held_.empty()) return true;
    // One set goes in as one autocommitted statement; several in one transaction.
    const bool several = held_.size() > 1;
    if (several) {
        // IMMEDIATE takes the write lock at once, so a locked file fails here, before any row is
        // written.
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            *why = sf::sqliteError(db_, rc, "begin");
            return false;
        }
    }
    for (const auto& [key, value] : held_) {
        ResetOnExit done{upsert_};
        int rc = bindText(upsert_, 1, key);
        if (rc == SQLITE_OK) {
            if (const auto* i = std::get_if<std::int32_t>(&value))
                rc = sqlite3_bind_int(upsert_, 2, *i);
            else
                rc = bindText(upsert_, 2, std::get<std::string>(value));
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
        // The message is built before the ROLLBACK, which would replace the connection's last
        // error. The rollback undoes the rows already written, so the next try starts again with
        // all of held_.
        if (rc != SQLITE_DONE) {
            *why = sf::sqliteError(db_, rc, "writing \"" + key + "\"");
            if (several) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (several) {
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            *why = sf::sqliteError(db_, rc, "commit");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    // Only now is nothing left to retry; cleared any earlier, a failed commit would lose the
    // values. The in-memory backings have no file for the page to copy, so they skip persist().
    held_.clear();
    if (backing_ == Backing::File) persist();
    return true;
}

bool SettingsStore::carryToDisk(std::string* why, fs::path* kept) {
    try {
        std::error_code ec;
        fs::create_directories(path_.parent_path(), ec);
        // carry is given db_, and sets still waiting in held_ are not in it, which is why flush()
        // runs writeHeld first.
        adopt(sf::carry(db_, path_, kept));
    } catch (const sf::Failure& f) {
        *why = f.why;
        return false;
    }
    persist();
    return true;
}

void SettingsStore::flush() {
    if (transactionDepth_ > 0) return;
    if (held_.empty() && backing_ != Backing::Held) return;  // the usual case: no SQLite call
    // After a failure flushWait_ is 60: the next 60 calls only count down, and the one after them
    // tries again.
    if (flushWait_ > 0) {
        --flushWait_;
        return;
    }
    std::string why;
    fs::path kept;
    // For a Held store this first brings the waiting sets into the in-memory database, so that the
    // carry takes them along. If it fails, no carry is tried.
    bool ok = writeHeld(&why);
    if (ok && backing_ == Backing::Held && (ok = carryToDisk(&why, &kept)))
        why = "the session's values were carried into a fresh store" +
              (kept.empty() ? std::string() : "; what was there is kept as " + kept.string());
    if (!ok) flushWait_ = kFlushesBetweenRetries;
    noteSaving(why);
}

// Compares with the state last reported, so a disk that stays full through many retries gives one
// line. A Refused store stays at false and logs nothing here.
void SettingsStore::noteSaving(const std::string& why) {
    const bool now = saving();
    if (now == reportedSaving_) return;
    reportedSaving_ = now;
    if (now)
        logInfo("Settings store " + where() + ": progress is being saved again" + (why.empty() ? "" : " (" + why + ")"));
    else
        logError("Settings store " + where() + ": progress is not being saved (" + why + "); " +
                 std::to_string(held_.size()) + " values are kept in memory and written as soon as the store takes them");
}

SettingsStore::Transaction::Transaction(SettingsStore& store) : store_(store) {
    // The old depth is tested: only the outermost transaction sees 0 and clears the state, while a
    // nested one must leave the outer one's sets and aborted mark alone.
    if (store_.transactionDepth_++ == 0) {
        store_.transaction_.clear();
        store_.transactionAborted_ = false;
    }
}

SettingsStore::Transaction::~Transaction() {
    if (!done_) end(false);
}

void SettingsStore::Transaction::commit() {
    // done_ makes a second commit() do nothing and keeps the destructor from ending the same level
    // twice.
    if (!done_) end(true);
}

void SettingsStore::Transaction::end(bool committed) {
    done_ = true;
    SettingsStore& s = store_;
    // One level without commit() spoils the whole: if an inner transaction is abandoned and the
    // outer one commits, the mark stays true and the sets of both are dropped.
    s.transactionAborted_ = s.transactionAborted_ || !committed;
    if (--s.transactionDepth_ > 0) return;
    // The depth is 0 by now, so reads no longer look in transaction_. A moved-from map is in an
    // unspecified state, hence the clear().
    Values sets = std::move(s.transaction_);
    s.transaction_.clear();
    if (s.transactionAborted_) {
        if (!sets.empty())
            logError("Settings store " + s.where() + ": " + std::to_string(sets.size()) +
                     " values of a change that did not finish were not saved");
        return;
    }
    if (sets.empty()) return;
    // The sets join what earlier failures left in held_, the newer value winning, and go out in a
    // single writeHeld. If that fails they stay there together and are retried as one.
    for (auto& [key, value] : sets) s.held_.insert_or_assign(key, std::move(value));
    std::string why;
    if (!s.writeHeld(&why)) s.flushWait_ = kFlushesBetweenRetries;
    s.noteSaving(why);
}

}  // namespace engine
