#pragma once
// The file side of the settings store: what stands at the store's path, reading a store file
// without changing it, opening one for writing, moving one aside, and making a fresh one from
// values held in memory. Used by SettingsStore only.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine::store_file {

namespace fs = std::filesystem;

// Why a file could not be used. Thrown by the functions below.
struct Failure : std::runtime_error {
    enum Kind {
        Damaged,     // not a database, a foreign or broken schema, a failing integrity check
        Unreadable,  // the system would not let us read it (I/O error, no memory, no -shm...)
        Unwritable,  // it reads, but a write does not commit (read-only, disk full, I/O error)
        Busy,        // another process holds it locked
    };
    Failure(Kind k, const std::string& reason) : std::runtime_error(reason), kind(k), why(reason) {}
    Kind kind;
    std::string why;
};

// Looks at the store's path with lstat, opening nothing (a FIFO would block the open for ever).
// Returns an empty string for a regular file, a link to one, or nothing at all; otherwise what
// stands there ("a FIFO", "a socket", "a device", "a folder", "a link to nothing"). The -wal and
// -shm beside it are looked at too.
std::string refusedPlace(const fs::path& file);

enum class Version { Empty, Ours, Newer };
// Reads an existing file without writing it: integrity, schema, version. A file that cannot be
// read the usual way (no -shm can be made: a full disk, a read-only folder) and has no journal
// waiting is read as it lies on disk. Throws Failure (Damaged, Unreadable, Busy).
Version probe(const std::string& file);
// Copies every integer and text of the file's settings table (ours, or a newer version's) into
// db, the same way probe() reads. Returns how many. Throws Failure.
int readValues(const std::string& file, sqlite3* into);

// Opens the file read-write, ready for use (WAL, the schema made when empty), and proves that a
// write commits. Throws Failure: Unwritable for any failed write.
sqlite3* openWritable(const std::string& file);
// An in-memory store database with the schema.
sqlite3* openMemory();
// Writes every row of `from` into a fresh store at `file`, then keeps the file at `file` aside
// (as <file>.kept-<UTC>) when there is one and puts the fresh one in its place; returns the
// open fresh store. On failure nothing at `file` has changed, and the half-made copy is
// removed. Throws Failure.
sqlite3* carry(sqlite3* from, const fs::path& file, fs::path* keptAs);
// A fresh copy left by a carry that was cut off between its two renames: put in its place.
void adoptLeftover(const fs::path& file);

// Moves file (and its -wal/-shm) to file<kind><UTC stamp>; returns the new main path. Throws
// std::runtime_error when it cannot.
fs::path moveAside(const fs::path& file, const std::string& why, std::string_view kind);

void closeDb(sqlite3* db);
// "<what>: <SQLite's message>" for a failed call.
std::string sqliteError(sqlite3* db, int rc, std::string_view what);

}  // namespace engine::store_file
