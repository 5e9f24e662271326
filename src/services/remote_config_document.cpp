/*
 * Checks configuration text against a table of keys and gives typed access to the result, then
 * provides the file handling for storing such text. The strict check stops at the first problem,
 * while the key-by-key reader keeps the good values and notes the others; both use the same parser
 * limits, key lookup and type test. On the file side, a write goes through a temporary file whose
 * name carries the process id, and the clean-up reads that id back to tell whether the writer has
 * ended. The naming in writeFileAtomically and the parsing in temporaryWriter therefore have to
 * change together.
 */
#include "services/remote_config_document.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"

namespace zavtik {
namespace {

const char* typeName(ConfigValueType t) {
    switch (t) {
        case ConfigValueType::String: return "a string";
        case ConfigValueType::Int: return "an integer";
        case ConfigValueType::Bool: return "true or false";
    }
    return "?";
}

bool fitsInt32(const nlohmann::json& v) {
    // The library counts unsigned values as integers too, so they are tested first: one beyond the
    // int64 range would change its value in the signed read below. 2147483647 passes, 2147483648
    // does not, and a floating-point 1.0 is refused.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

bool hasType(const nlohmann::json& v, const ConfigKey& key) {
    switch (key.type) {
        case ConfigValueType::String:
            // A maxLength of 0 means the key has no length bound.
            return v.is_string() && (key.maxLength == 0 || v.get_ref<const std::string&>().size() <= key.maxLength);
        case ConfigValueType::Int: return fitsInt32(v);
        case ConfigValueType::Bool: return v.is_boolean();
    }
    return false;
}

const ConfigKey* findKey(std::span<const ConfigKey> keys, std::string_view name) {
    for (const auto& k : keys)
        if (k.name == name) return &k;
    return nullptr;
}

// The wording for messages: a string key with maxLength 20 gives "a string of at most 20
// characters".
std::string expected(const ConfigKey& key) {
    std::string e = typeName(key.type);
    if (key.type == ConfigValueType::String && key.maxLength)
        e += " of at most " + std::to_string(key.maxLength) + " characters";
    if (key.type == ConfigValueType::Int) e += " of 32 bits";
    return e;
}

std::string quotedName(std::string_view name) { return "\"" + engine::data::cutText(name, 40) + "\""; }

// The strict check of a parsed document (checkConfigDocument).
ConfigCheck checkConfigValues(const nlohmann::json& doc, std::span<const ConfigKey> keys) {
    if (!doc.is_object()) return {std::nullopt, "not a JSON object"};
    for (const auto& [name, value] : doc.items()) {
        const ConfigKey* key = findKey(keys, name);
        if (!key) return {std::nullopt, "unknown key " + quotedName(name)};
        if (!hasType(value, *key))
            return {std::nullopt,
                    "key " + quotedName(name) + " should be " + expected(*key) + ", not " + engine::data::quoteJson(value, 60)};
    }
    return {doc, {}};
}

}  // namespace

ConfigRead readConfigKeyByKey(std::string_view text, std::span<const ConfigKey> keys) {
    ConfigRead out;
    nlohmann::json doc;
    try {
        doc = engine::data::parseJson(text, "the configuration", kConfigJsonLimits);
    } catch (const engine::data::JsonError& e) {
        // values stays unset on this path and the next, which is how callers tell an unusable
        // document from one that merely lacks keys.
        out.problem = e.what();
        return out;
    }
    if (!doc.is_object()) {
        out.problem = "not a JSON object: " + engine::data::quoteJson(doc, 40);
        return out;
    }
    nlohmann::json values = nlohmann::json::object();
    std::string unknown;
    int unknownCount = 0;
    for (const auto& [name, value] : doc.items()) {
        const ConfigKey* key = findKey(keys, name);
        if (!key) {
            // Names the first five but counts them all: seven unknown keys give five names
            // followed by ", ...".
            if (++unknownCount <= 5) unknown += (unknown.empty() ? "" : ", ") + quotedName(name);
            continue;
        }
        if (!hasType(value, *key)) {
            out.notes.push_back("key " + quotedName(name) + " should be " + expected(*key) + ", not " +
                                engine::data::quoteJson(value, 60) + "; its default is used");
            continue;
        }
        values[name] = value;
    }
    if (unknownCount)
        out.notes.push_back("ignored " + std::to_string(unknownCount) + " unknown key" + (unknownCount > 1 ? "s" : "") +
                            ": " + unknown + (unknownCount > 5 ? ", ..." : ""));
    // An object without a single usable key still counts as read; values is then an empty object,
    // not nullopt.
    out.values = std::move(values);
    return out;
}

ConfigCheck checkConfigDocument(std::string_view text, std::span<const ConfigKey> keys) {
    try {
        return checkConfigValues(engine::data::parseJson(text, "the configuration", kConfigJsonLimits), keys);
    } catch (const engine::data::JsonError& e) {
        return {std::nullopt, e.what()};
    }
}

std::string configString(const nlohmann::json& values, std::string_view key, std::string_view fallback) {
    if (values.is_object())
        if (auto it = values.find(key); it != values.end() && it->is_string()) {
            // A key in the table must also meet its own type and length here, so a string stored
            // under an integer key gives the fallback. A key outside the table only has to hold a
            // string.
            const ConfigKey* k = findKey(kRemoteConfigKeys, key);
            if (!k || hasType(*it, *k)) return it->get<std::string>();
        }
    return std::string(fallback);
}

std::int32_t configInt(const nlohmann::json& values, std::string_view key, std::int32_t fallback) {
    if (values.is_object())
        if (auto it = values.find(key); it != values.end() && fitsInt32(*it)) return it->get<std::int32_t>();
    return fallback;
}

bool configBool(const nlohmann::json& values, std::string_view key, bool fallback) {
    if (values.is_object())
        if (auto it = values.find(key); it != values.end() && it->is_boolean()) return it->get<bool>();
    return fallback;
}

namespace {

constexpr std::string_view kTempMark = ".tmp";  // then the writer's process id

// Whether the process that named a temporary may still be writing it. This process has not
// written the file yet when its leftovers are looked for.
bool writerMayRun(long pid) {
    // Process ids are reused, so a file bearing this process's own id comes from an earlier
    // process that had the same one.
    if (pid == ::getpid()) return false;
#ifdef __EMSCRIPTEN__
    return false;  // one game per page
#else
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means that it does
    // but belongs to another user, so its file is left alone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The writer's process id in `name` when it is `file` + ".tmp" + a process id, else -1.
long temporaryWriter(std::string_view name, std::string_view file) {
    // The `<=` demands at least one character after the mark. For the file "notifications.json",
    // the name "notifications.json.tmp4321" gives 4321.
    if (name.size() <= file.size() + kTempMark.size() || name.substr(0, file.size()) != file ||
        name.substr(file.size(), kTempMark.size()) != kTempMark)
        return -1;
    const std::string_view digits = name.substr(file.size() + kTempMark.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // from_chars stops at the first character that is no digit, so the end test refuses "12x". It
    // does accept a minus sign, hence the test for positive ids: kill() takes 0 and negative
    // numbers as process groups.
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max())
        return -1;
    return pid;
}

// The rename itself reaches the disk once the folder's entry is flushed (best effort).
void syncFolderOf(const std::string& path) {
#ifndef __EMSCRIPTEN__
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, which open() would refuse.
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)path;
#endif
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents, std::string* error) {
    // Beside the target, because a rename replaces a file in one step only within one file system.
    // The process id keeps two processes from writing into the same temporary.
    const std::string temp = path + std::string(kTempMark) + std::to_string(::getpid());
    // Reads errno, so it has to run before the close and unlink of the clean-up, which may change
    // it.
    auto fail = [&](const char* step) {
        if (error) *error = std::string(step) + " " + temp + ": " + std::strerror(errno);
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create");
    std::size_t done = 0;
    // write() may take fewer bytes than offered. If 4096 of 10000 are taken, the next round offers
    // the remaining 5904 from that offset.
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            // Interrupted by a signal before anything was written: the same range is tried again.
            if (errno == EINTR) continue;
            fail("cannot write");
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, otherwise a power cut could leave the new name on incomplete
    // contents. The file is closed even when the flush failed, and only the first of the two
    // errors is reported.
    const bool synced = ::fsync(fd) == 0;
    if (!synced) fail("cannot flush");
    const bool closed = ::close(fd) == 0;
    if (synced && !closed) fail("cannot close");
    if (!synced || !closed) {
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        fail("cannot rename");
        ::unlink(temp.c_str());
        return false;
    }
    // The new file is already in place, so a folder that cannot be flushed does not turn the
    // result into a failure.
    syncFolderOf(path);
#ifdef __EMSCRIPTEN__
    // The browser's files live in the page's memory until it copies them to IndexedDB.
    EM_ASM({ if (Module.zvPersist) Module.zvPersist(); });
#endif
    return true;
}

int removeLeftoverTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string name = file.filename().string();
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // The error-code overloads are used throughout the scan: a folder that cannot be opened or
    // read further ends the loop, and the count so far is returned.
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    int removed = 0;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const long pid = temporaryWriter(it->path().filename().string(), name);
        if (pid < 0 || writerMayRun(pid)) continue;
        std::error_code kind;
        // is_regular_file follows symbolic links, so a link to a regular file needs the second
        // test to be left alone.
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;  // only what a write leaves
        std::error_code gone;
        // False when the file is already gone or cannot be removed, so the count holds only files
        // deleted here.
        if (fs::remove(it->path(), gone)) {
            ++removed;
            engine::logInfo("Removed the temporary file of an interrupted write: " + it->path().string());
        }
    }
    return removed;
}

std::optional<std::string> readBoundedFile(const std::string& path, std::size_t maxBytes, bool* tooLarge) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra byte tells a full file from one that is too large. With maxBytes 4, a file of 4
    // bytes gives got = 4 and passes, while a longer one gives 5 and is refused.
    std::string text(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxBytes) {
        // Only ever set to true, so the caller has to start it at false.
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file gives an empty string, while nullopt is kept for one that cannot be opened.
    return s.str();
}

}  // namespace zavtik
