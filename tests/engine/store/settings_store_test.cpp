#include "engine/store/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zv_store_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file() const { return dir_ / "settings.db"; }
    static int errorCount(const LogCapture& cap) {
        int n = 0;
        for (const auto& line : cap.lines()) n += line.level == LogLevel::Error;
        return n;
    }
    std::vector<fs::path> movedAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("settings.db.corrupt-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
                out.push_back(e.path());
        }
        return out;
    }
    // Runs SQL on the store's file through a connection of its own.
    void rawSql(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

protected:
    fs::path dir_;
};

TEST_F(SettingsStoreTest, ReadsOfMissingKeysGiveTheDefaultAndWriteNothing) {
    {
        auto store = SettingsStore::open(dir_ / "nested" / "data");  // directory created on demand
        EXPECT_EQ(store->path(), dir_ / "nested" / "data" / "settings.db");
        EXPECT_EQ(store->getInt("CurentLevel", 1), 1);
        EXPECT_EQ(store->getString("FbRewardID", "IMG_16_9#123"), "IMG_16_9#123");
        EXPECT_FALSE(store->hasKey("CurentLevel"));
        EXPECT_FALSE(store->hasKey("FbRewardID"));
    }
    auto store = SettingsStore::open(dir_ / "nested" / "data");
    EXPECT_FALSE(store->hasKey("CurentLevel"));
    EXPECT_FALSE(store->hasKey("FbRewardID"));
    EXPECT_TRUE(SettingsStore::openInMemory()->path().empty());
}

TEST_F(SettingsStoreTest, ValuesSurviveCloseAndReopen) {
    {
        auto store = SettingsStore::open(dir_);
        store->setInt("Coin", 0);
        store->setInt("Coin", 1500);  // overwrite keeps one row with the last value
        store->setInt("Min", std::numeric_limits<std::int32_t>::min());
        store->setInt("Max", std::numeric_limits<std::int32_t>::max());
        store->setString("AdmobBannerID", "ca-app-pub-3940256099942544/6300978111");
        store->setString("Empty", "");
    }
    auto store = SettingsStore::open(dir_);
    EXPECT_EQ(store->getInt("Coin", -1), 1500);
    EXPECT_EQ(store->getInt("Min", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->getInt("Max", 0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store->getString("AdmobBannerID", ""), "ca-app-pub-3940256099942544/6300978111");
    EXPECT_TRUE(store->hasKey("Empty"));
    EXPECT_EQ(store->getString("Empty", "default"), "");
}

TEST_F(SettingsStoreTest, ASetReplacesTheValueOfTheOtherType) {
    auto store = SettingsStore::openInMemory();
    store->setInt("Key", 5);
    store->setString("Key", "text");
    EXPECT_EQ(store->getInt("Key", -1), -1);
    EXPECT_EQ(store->getString("Key", "d"), "text");
    store->setInt("Key", 6);
    EXPECT_EQ(store->getInt("Key", -1), 6);
    EXPECT_EQ(store->getString("Key", "d"), "d");
    // A text that reads like a number stays a text, and a number is never read as text.
    store->setString("Digits", "42");
    EXPECT_EQ(store->getInt("Digits", -1), -1);
    EXPECT_EQ(store->getString("Digits", "d"), "42");
}

TEST_F(SettingsStoreTest, KeysAreExactTextNeverSql) {
    const std::vector<std::string> keys = {
        "CurentPlayer", "curentplayer", "CURENTPLAYER", "AdMobInterstitialID", "AdmobInterstitialID",
        "it's", "\"quoted\"", "'); DROP TABLE settings; --", "?1", "Кнопка_Персонажа ✓ 🎮", "",
        std::string("a\0b", 3), "a", " a", "a "};
    {
        auto store = SettingsStore::open(dir_);
        for (std::size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int>(i) + 100);
        store->setString("値", keys[9]);
    }
    auto store = SettingsStore::open(dir_);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->getInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
    EXPECT_EQ(store->getString("値", ""), keys[9]);
    EXPECT_FALSE(store->hasKey("Curentplayer"));
}

struct Damage {
    const char* name;
    std::function<void(const SettingsStoreTest&, const fs::path& file)> apply;
    bool movedAside;
};

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class SettingsStoreRecoveryTest : public SettingsStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SettingsStoreRecoveryTest, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
    GetParam().apply(*this, file());
    const std::string before = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const bool hadWal = fs::exists(fs::path(file()) += "-wal");
    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    const auto aside = movedAside();
    if (!GetParam().movedAside) {
        EXPECT_EQ(errorCount(cap), 0);
        EXPECT_TRUE(aside.empty());
    }
    if (GetParam().movedAside) {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(errorCount(cap), 1);
        EXPECT_TRUE(cap.contains("Settings store " + file().string() + " was unreadable"));
        EXPECT_TRUE(cap.contains("moved aside to " + aside[0].string() + "; starting from defaults"));
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before) << "not kept as it was";
        if (hadWal) {
            EXPECT_TRUE(fs::exists(fs::path(aside[0]) += "-wal"));  // its journal went with it
        }
    }
    EXPECT_FALSE(store->hasKey("Coin"));
    store->setInt("Coin", 77);
    store.reset();
    cap.clear();
    EXPECT_EQ(SettingsStore::open(dir_)->getInt("Coin", 0), 77);
    EXPECT_EQ(errorCount(cap), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreRecoveryTest,
    ::testing::Values(
        Damage{"Garbage",
               [](const SettingsStoreTest&, const fs::path& f) {
                   writeBytes(f, std::string(3000, '\x5a') + "not a database");
                   writeBytes(fs::path(f) += "-wal", "stale journal");
               },
               true},
        Damage{"ForeignDatabase",
               [](const SettingsStoreTest& fx, const fs::path&) {
                   fx.rawSql("CREATE TABLE scores(name TEXT, points INTEGER)");
               },
               true},
        Damage{"WrongColumns",
               [](const SettingsStoreTest& fx, const fs::path&) {
                   fx.rawSql("CREATE TABLE settings(key TEXT PRIMARY KEY, number INTEGER); PRAGMA user_version=1");
               },
               true},
        Damage{"DamagedPage",
               [](const SettingsStoreTest& fx, const fs::path& f) {
                   {
                       auto store = SettingsStore::open(f.parent_path());
                       for (int i = 0; i < 2000; ++i) store->setString("key" + std::to_string(i), std::string(40, 'v'));
                   }
                   ASSERT_TRUE(fx.movedAside().empty());
                   std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
                   io.seekp(6 * 4096 + 100);
                   io << std::string(2000, '\xff');
               },
               true},
        Damage{"EmptyFileIsFine", [](const SettingsStoreTest&, const fs::path& f) { writeBytes(f, ""); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsStoreTest, OpenThrowsOnlyWhenNoStoreCanBeMade) {
    writeBytes(dir_ / "plainfile", "x");
    EXPECT_THROW(SettingsStore::open(dir_ / "plainfile"), std::runtime_error);
    EXPECT_THROW(SettingsStore::open(dir_ / "plainfile" / "sub"), std::runtime_error);
}

TEST_F(SettingsStoreTest, AcknowledgedWriteSurvivesKill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto store = SettingsStore::open(dir_);
        for (int i = 1; i <= 50; ++i) store->setInt("Coin", i);
        store->setString("AdmobRewardID", "written before the kill");
        const char byte = 'k';
        if (write(fds[1], &byte, 1) != 1) _exit(2);
        for (;;) pause();  // the parent kills us with the store still open
    }
    close(fds[1]);
    char byte = 0;
    const auto got = read(fds[0], &byte, 1);
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "child failed before setting the values";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    EXPECT_EQ(store->getInt("Coin", 0), 50);
    EXPECT_EQ(store->getString("AdmobRewardID", ""), "written before the kill");
    EXPECT_EQ(errorCount(cap), 0);
}

TEST_F(SettingsStoreTest, RunTimeFailuresAreLoggedAndPlayGoesOn) {
    auto store = SettingsStore::open(dir_);
    store->setInt("Coin", 10);
    {
        // Another process holds the write lock: the set fails, says so once, and does not throw.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        LogCapture cap;
        EXPECT_NO_THROW(store->setInt("Coin", 20));
        EXPECT_EQ(errorCount(cap), 1);
        EXPECT_TRUE(cap.contains("setInt \"Coin\" was not saved"));
        EXPECT_EQ(store->getInt("Coin", 0), 10);  // reads still work while the writer holds on
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    store->setInt("Coin", 30);
    EXPECT_EQ(store->getInt("Coin", 0), 30);

    // The table vanishes under the store: reads give defaults, sets are dropped, each with one line.
    rawSql("DROP TABLE settings");
    LogCapture cap;
    EXPECT_EQ(store->getInt("Coin", -1), -1);
    EXPECT_EQ(store->getString("Coin", "d"), "d");
    EXPECT_FALSE(store->hasKey("Coin"));
    EXPECT_NO_THROW(store->setString("Coin", "x"));
    EXPECT_EQ(errorCount(cap), 4);
}

// Stores that open and read but would drop every write: kept aside under a dated name exactly as
// they were, one line in the log, and a fresh store that takes writes.
struct Unwritable {
    const char* name;
    std::function<void(const SettingsStoreTest&, const fs::path& file)> apply;
};

class SettingsStoreUnwritableTest : public SettingsStoreTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(SettingsStoreUnwritableTest, IsKeptAsideAndAFreshStoreTakesWrites) {
    {
        auto store = SettingsStore::open(dir_);
        store->setInt("Coin", 1234);
        store->setInt("CurentLevel", 7);
    }
    GetParam().apply(*this, file());
    const std::string before = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("settings.db.unwritable-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
            aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(errorCount(cap), 1);
    EXPECT_TRUE(cap.contains("Settings store " + file().string() + " cannot be written"));
    EXPECT_TRUE(cap.contains("moved aside to " + aside[0].string() + "; starting from defaults"));
    {
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before) << "not kept as it was";
    }
    EXPECT_FALSE(store->hasKey("Coin"));
    cap.clear();
    store->setInt("Coin", 5);
    store.reset();
    EXPECT_EQ(SettingsStore::open(dir_)->getInt("Coin", 0), 5);
    EXPECT_EQ(errorCount(cap), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreUnwritableTest,
    ::testing::Values(
        // Header bytes 18 and 19: the file format versions to write and to read. A write version
        // above 2 is a newer format: SQLite reads the file and refuses to change it.
        Unwritable{"NewerFileFormat",
                   [](const SettingsStoreTest&, const fs::path& f) {
                       std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
                       io.seekp(18);
                       io.put('\x03');
                   }},
        Unwritable{"NewerSchemaVersion",
                   [](const SettingsStoreTest& fx, const fs::path&) { fx.rawSql("PRAGMA user_version = 2"); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsStoreTest, SetIntsStoresAllOrNone) {
    auto store = SettingsStore::open(dir_);
    store->setInts({{"Coin", 126}, {"CurentLevel", 3}});
    EXPECT_EQ(store->getInt("Coin", 0), 126);
    EXPECT_EQ(store->getInt("CurentLevel", 0), 3);
    // Another process holds the write lock: one line, and neither value changes.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture cap;
        store->setInts({{"Coin", 999}, {"CurentLevel", 4}});
        EXPECT_EQ(errorCount(cap), 1);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->getInt("Coin", 0), 126);
    EXPECT_EQ(store->getInt("CurentLevel", 0), 3);
    store->setInts({{"Coin", 150}, {"CurentLevel", 4}});
    EXPECT_EQ(store->getInt("Coin", 0), 150);
    EXPECT_EQ(store->getInt("CurentLevel", 0), 4);
}

}  // namespace
