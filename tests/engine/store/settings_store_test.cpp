/*
 * Tests the settings store against real SQLite files: what survives a close, how keys and types
 * are kept apart, and what happens when the file is damaged, the folder cannot be made, the
 * process is killed or a write fails. The fixture supplies the folder dir_, the store's file(),
 * raw SQL access and counts of logged errors. To prove that a value is on disk, a test usually
 * lets the first store go, by leaving a block or by reset(), and reads through a newly opened one.
 * Where log lines are counted, a LogCapture is set up before the step under test.
 */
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
#include "store_fixture.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::SettingsStore;
using test::SettingsStoreTest;
using test::writeBytes;

namespace {

TEST_F(SettingsStoreTest, ReadsOfMissingKeysGiveTheDefaultAndWriteNothing) {
    {
        auto store = SettingsStore::open(dir_ / "nested" / "data");  // directory created on demand
        EXPECT_EQ(store->path(), dir_ / "nested" / "data" / "settings.db");
        EXPECT_EQ(store->getInt("CurentLevel", 1), 1);
        EXPECT_EQ(store->getString("FbRewardID", "IMG_16_9#123"), "IMG_16_9#123");
        EXPECT_FALSE(store->hasKey("CurentLevel"));
        EXPECT_FALSE(store->hasKey("FbRewardID"));
    }
    // Reopened so that the answer comes from the file: a default handed out above must not have
    // been stored.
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
    // A key holds one value of one type. Replacing the integer 5 by a text leaves no integer
    // behind, so getInt falls back to its default -1.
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
    // Several keys differ only in letter case, in a blank at one end or after an embedded NUL, so
    // folding, trimming or cutting at the NUL would make two of them collide.
    const std::vector<std::string> keys = {
        "CurentPlayer", "curentplayer", "CURENTPLAYER", "AdMobInterstitialID", "AdmobInterstitialID",
        "it's", "\"quoted\"", "'); DROP TABLE settings; --", "?1", "Кнопка_Персонажа ✓ 🎮", "",
        std::string("a\0b", 3), "a", " a", "a "};
    {
        auto store = SettingsStore::open(dir_);
        // Each key gets its own number, key #0 holds 100 and key #9 holds 109, so two keys sharing
        // a row would show as a wrong value.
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


class SettingsStoreRecoveryTest : public SettingsStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SettingsStoreRecoveryTest, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
    GetParam().apply(*this, file());
    // Taken before open(), which may move the file, so that the copy set aside can be compared
    // byte for byte.
    const std::string before = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // += appends to the file name itself, where / would add a path component: settings.db becomes
    // settings.db-wal.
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
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print the binary contents on a
        // mismatch.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before) << "not kept as it was";
        if (hadWal) {
            EXPECT_TRUE(fs::exists(fs::path(aside[0]) += "-wal"));  // its journal went with it
        }
    }
    EXPECT_FALSE(store->hasKey("Coin"));
    store->setInt("Coin", 77);
    store.reset();
    // Forgets the recovery's error line, so the last check covers the second open alone.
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
                   // The table name is the expected one but there is no value column, so looking
                   // for the table alone would not catch this.
                   fx.rawSql("CREATE TABLE settings(key TEXT PRIMARY KEY, number INTEGER); PRAGMA user_version=1");
               },
               true},
        Damage{"DamagedPage",
               [](const SettingsStoreTest& fx, const fs::path& f) {
                   {
                       auto store = SettingsStore::open(f.parent_path());
                       for (int i = 0; i < 2000; ++i) store->setString("key" + std::to_string(i), std::string(40, 'v'));
                   }
                   // The filling must not have set anything aside itself, or the check for one
                   // moved file would count wrongly.
                   ASSERT_TRUE(fx.movedAside().empty());
                   std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
                   // Offset 24676 lies 100 bytes into the seventh 4096-byte block; the 2000 bytes
                   // written stay inside that block and leave the file's header as it was.
                   io.seekp(6 * 4096 + 100);
                   io << std::string(2000, '\xff');
               },
               true},
        Damage{"EmptyFileIsFine", [](const SettingsStoreTest&, const fs::path& f) { writeBytes(f, ""); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsStoreTest, WhereNoFolderCanBeMadeTheSessionIsHeldInMemory) {
    writeBytes(dir_ / "plainfile", "x");
    for (const fs::path& dir : {dir_ / "plainfile", dir_ / "plainfile" / "sub"}) {
        LogCapture cap;
        auto store = SettingsStore::open(dir);
        EXPECT_EQ(errorCount(cap), 1);
        EXPECT_TRUE(cap.contains("progress is not being saved")) << dir;
        EXPECT_FALSE(store->saving());
        store->setInt("Coin", 5);
        EXPECT_EQ(store->getInt("Coin", 0), 5);
    }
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
        // Sent after the sets have returned, so the byte tells the parent that the values were
        // accepted. _exit leaves without running the clean-up copied from the test process.
        if (write(fds[1], &byte, 1) != 1) _exit(2);
        for (;;) pause();  // the parent kills us with the store still open
    }
    // Without this the parent would itself hold the pipe open for writing, and its read would wait
    // for ever if the child died silently.
    close(fds[1]);
    char byte = 0;
    const auto got = read(fds[0], &byte, 1);
    close(fds[0]);
    // SIGKILL cannot be caught, so the child's store gets no chance to close or flush.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked after the child is killed and reaped, so a failure here leaves no process behind.
    ASSERT_EQ(got, 1) << "child failed before setting the values";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    EXPECT_EQ(store->getInt("Coin", 0), 50);
    EXPECT_EQ(store->getString("AdmobRewardID", ""), "written before the kill");
    EXPECT_EQ(errorCount(cap), 0);
}

TEST_F(SettingsStoreTest, AWriteThatFailsIsKeptReadBackAndWrittenAtTheNextChance) {
    auto store = SettingsStore::open(dir_);
    store->setInt("Coin", 10);
    {
        // Another process holds the write lock: the set fails, says so once, and does not throw;
        // the game reads what it granted, and the next set writes both.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        LogCapture cap;
        EXPECT_NO_THROW(store->setInt("Coin", 20));
        EXPECT_NO_THROW(store->setString("Name", "held"));
        // Two sets failed but one line is logged: the store reports going from saving to not
        // saving, not each write.
        EXPECT_EQ(errorCount(cap), 1);
        EXPECT_TRUE(cap.contains("progress is not being saved (writing \"Coin\": database is locked)"));
        EXPECT_FALSE(store->saving());
        EXPECT_EQ(store->getInt("Coin", 0), 20);
        EXPECT_EQ(store->getString("Name", ""), "held");
        EXPECT_TRUE(store->hasKey("Name"));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The lock is free by now, so this set carries the held Coin and Name to disk with it; the
        // reopened store below finds all three.
        store->setInt("CurentLevel", 3);
        EXPECT_TRUE(store->saving());
        EXPECT_EQ(cap.count(LogLevel::Info, "Settings store " + file().string() + ": progress is being saved again"), 1);
    }
    store.reset();
    store = SettingsStore::open(dir_);
    EXPECT_EQ(store->getInt("Coin", 0), 20);
    EXPECT_EQ(store->getString("Name", ""), "held");
    EXPECT_EQ(store->getInt("CurentLevel", 0), 3);

    // The table vanishes under the store: reads give defaults, each with one line; the set is
    // held (one line) and read back.
    rawSql("DROP TABLE settings");
    LogCapture cap;
    EXPECT_EQ(store->getInt("Coin", -1), -1);
    EXPECT_EQ(store->getString("Coin", "d"), "d");
    EXPECT_FALSE(store->hasKey("Coin"));
    EXPECT_NO_THROW(store->setString("Coin", "x"));
    EXPECT_EQ(store->getString("Coin", "d"), "x");
    // getInt, getString, hasKey and the failed set make 4; the last getString is answered from the
    // held value and adds none.
    EXPECT_EQ(errorCount(cap), 4);
}

}  // namespace
