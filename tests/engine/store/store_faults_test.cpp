// The settings store under faults: stores it can read but not write, things that are not files in
// its place, writes that fail, changes of several keys cut off by a kill, values of a wrong type.
// Read-only files and folders, full disks and I/O errors come from the fault file layer
// (support/fault_vfs.h): the tests run as root, which ignores permission bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "store_fixture.h"
#include "support/fault_vfs.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::SettingsStore;
using test::FaultPlan;
using test::FaultVfs;
using test::readBytes;

namespace {

class StoreFaults : public test::SettingsStoreTest {
public:
    void SetUp() override {
        SettingsStoreTest::SetUp();
        FaultVfs::install();
        FaultVfs::plan() = {};
    }
    void TearDown() override {
        FaultVfs::plan() = {};
        SettingsStoreTest::TearDown();
    }
    FaultPlan& faults() { return FaultVfs::reset(dir_); }
    void seed() {
        auto store = SettingsStore::open(dir_);
        store->setInt("Coin", 1234);
        store->setInt("CurentLevel", 7);
        store->setString("AdmobRewardID", "unit");
    }
    static void expectSeeded(const SettingsStore& store, int coin = 1234) {
        EXPECT_EQ(store.getInt("Coin", 0), coin);
        EXPECT_EQ(store.getInt("CurentLevel", 1), 7);
        EXPECT_EQ(store.getString("AdmobRewardID", ""), "unit");
    }
    // Runs body in a child process with the fault plan that arm() makes for it; the child's
    // exit status (FaultVfs::kKilled when the plan ended it).
    int inChild(const std::function<void(FaultPlan&)>& arm, const std::function<void()>& body) {
        const pid_t child = fork();
        if (child == 0) {
            arm(faults());
            try {
                body();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// A store that reads but does not take a write is never lost: its values are read, and carried
// into a fresh store with the original kept aside untouched where the folder takes a new file;
// where nothing can be written, the session plays on them in memory and saves once it can.
struct Unwritable {
    const char* name;
    std::function<void(StoreFaults&)> apply;
    bool carriedAtOnce;  // a fresh file can be made beside it
};

class StoreUnwritable : public StoreFaults, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(StoreUnwritable, ItsValuesAreReadAndGoOnBeingSaved) {
    seed();
    GetParam().apply(*this);
    const std::string before = readBytes(file());
    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    EXPECT_EQ(errorCount(cap), 1);
    EXPECT_TRUE(cap.contains("Settings store " + file().string() + " cannot be written"));
    expectSeeded(*store);
    store->setInt("Coin", 1300);  // a grant of this session
    EXPECT_EQ(store->getInt("Coin", 0), 1300);
    if (GetParam().carriedAtOnce) {
        EXPECT_TRUE(store->saving());
        ASSERT_EQ(aside(".kept-").size(), 1u);
        EXPECT_TRUE(cap.contains("its 3 values were carried into a fresh store and the original is kept as " +
                                 aside(".kept-")[0].string()));
    } else {
        EXPECT_FALSE(store->saving());
        EXPECT_TRUE(cap.contains("its 3 values are played on in memory; progress is not being saved"));
        EXPECT_TRUE(aside(".kept-").empty());
        EXPECT_TRUE(readBytes(file()) == before) << "the store was changed";
        FaultVfs::plan() = {};  // space freed, folder writable again
        store->flush();
        EXPECT_TRUE(store->saving());
        EXPECT_EQ(cap.count(LogLevel::Info, "Settings store " + file().string() +
                                                ": progress is being saved again (the session's values were carried "
                                                "into a fresh store; what was there is kept as " +
                                                aside(".kept-").at(0).string() + ")"),
                  1);
    }
    ASSERT_EQ(aside(".kept-").size(), 1u);
    EXPECT_TRUE(readBytes(aside(".kept-")[0]) == before) << "the original was not kept as it was";
    EXPECT_EQ(errorCount(cap), 1);
    store.reset();
    FaultVfs::plan() = {};
    cap.clear();
    store = SettingsStore::open(dir_);
    expectSeeded(*store, 1300);
    EXPECT_TRUE(store->saving());
    EXPECT_EQ(errorCount(cap), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreUnwritable,
    ::testing::Values(
        // Header bytes 18 and 19: the file format versions to write and to read. A write version
        // above 2 is a newer format: SQLite reads the file and refuses to change it.
        Unwritable{"NewerFileFormat",
                   [](StoreFaults& fx) {
                       std::fstream io(fx.file(), std::ios::binary | std::ios::in | std::ios::out);
                       io.seekp(18);
                       io.put('\x03');
                   },
                   true},
        // A newer game's store: a schema version above ours, a table and a column we don't know.
        Unwritable{"NewerSchemaVersion",
                   [](StoreFaults& fx) {
                       fx.rawSql("PRAGMA user_version = 2; CREATE TABLE achievements(name TEXT);"
                                 "ALTER TABLE settings ADD COLUMN changed INTEGER");
                   },
                   true},
        Unwritable{"ReadOnlyFile", [](StoreFaults& fx) { fx.faults().makeReadOnly(fx.file()); }, true},
        Unwritable{"IoErrorOnWrite", [](StoreFaults& fx) { fx.faults().makeFailing(fx.file()); }, true},
        Unwritable{"ReadOnlyFolder", [](StoreFaults& fx) { fx.faults().readOnlyDir = true; }, false},
        // No space: not even the -shm can be made, so the file is read as it lies on disk.
        Unwritable{"FullDisk", [](StoreFaults& fx) { fx.faults().fullDisk = true; }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreFaults, WithNoStoreAndAReadOnlyFolderTheSessionStartsFromDefaultsAndSavesOnceItCan) {
    faults().readOnlyDir = true;
    LogCapture cap;
    auto store = SettingsStore::open(dir_);
    EXPECT_EQ(errorCount(cap), 1);
    EXPECT_TRUE(cap.contains("cannot be created"));
    EXPECT_TRUE(cap.contains("the defaults are played on in memory; progress is not being saved"));
    EXPECT_FALSE(store->saving());
    store->setInt("Coin", 29);
    EXPECT_EQ(names(), std::vector<std::string>{});
    FaultVfs::plan() = {};
    store->flush();
    EXPECT_TRUE(store->saving());
    store.reset();
    EXPECT_EQ(SettingsStore::open(dir_)->getInt("Coin", 0), 29);
    EXPECT_EQ(names(), std::vector<std::string>{"settings.db"});
}

// Something that is not a file in the store's place is never opened (a FIFO would block the
// open for ever): one line, and the session runs in memory.
TEST_F(StoreFaults, AFifoSocketDeviceOrFolderInTheStoresPlaceIsRefusedAtOnce) {
    const struct {
        const char* what;
        const char* path;  // in the folder
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO", "settings.db", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a socket", "settings.db",
         [](const fs::path& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             ASSERT_LT(p.string().size(), sizeof addr.sun_path);
             std::strcpy(addr.sun_path, p.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             close(fd);
         }},
        {"a device", "settings.db", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"a folder", "settings.db", [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO at settings.db-wal", "settings.db-wal", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(dir_ / c.path);
        const auto there = names();
        alarm(20);  // a blocked open fails the run instead of hanging it
        LogCapture cap;
        auto store = SettingsStore::open(dir_);
        alarm(0);
        EXPECT_EQ(errorCount(cap), 1);
        EXPECT_TRUE(cap.contains("Settings store " + file().string() + " is " + c.what +
                                 ", not a store file; it is not opened, and progress of this session is not being saved"));
        EXPECT_FALSE(store->saving());
        store->setInt("Coin", 5);
        EXPECT_EQ(store->getInt("Coin", 0), 5);
        store->flush();
        store.reset();
        EXPECT_EQ(names(), there) << "something was made or moved";
    }
}

// A write that fails is held, read back, and written by the next set, by flush() (which waits a
// little between tries and makes no SQLite call with nothing held), or when the store closes.
TEST_F(StoreFaults, AFailedWriteIsHeldAndLandsAtTheNextChance) {
    enum class Retry { Flush, NextSet, Close };
    for (int code : {SQLITE_FULL, SQLITE_IOERR}) {
        for (Retry retry : {Retry::Flush, Retry::NextSet, Retry::Close}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", retry " << static_cast<int>(retry));
            fs::remove_all(dir_);
            auto store = SettingsStore::open(dir_);
            store->setInt("Coin", 100);
            FaultPlan& plan = faults();
            plan.failAtOp = 1;
            plan.failCode = code;
            LogCapture cap;
            store->setInt("Coin", 129);
            EXPECT_FALSE(store->saving());
            EXPECT_EQ(store->getInt("Coin", 0), 129);
            EXPECT_EQ(errorCount(cap), 1);
            EXPECT_TRUE(cap.contains("progress is not being saved (writing \"Coin\": "));
            if (retry == Retry::Flush) {
                const int calls = plan.calls;
                for (int i = 0; i < SettingsStore::kFlushesBetweenRetries; ++i) store->flush();
                EXPECT_EQ(plan.calls, calls) << "flushes while waiting to try again touch no file";
                EXPECT_FALSE(store->saving());
                store->flush();
                EXPECT_TRUE(store->saving());
                const int after = plan.calls;
                for (int i = 0; i < 1000; ++i) store->flush();
                EXPECT_EQ(plan.calls, after) << "with nothing held, a flush touches no file";
            } else if (retry == Retry::NextSet) {
                store->setInt("CurentLevel", 2);
                EXPECT_TRUE(store->saving());
            }
            const std::string again = "Settings store " + file().string() + ": progress is being saved again";
            if (retry != Retry::Close) {
                EXPECT_EQ(cap.count(LogLevel::Info, again), 1);
            }
            store.reset();
            EXPECT_EQ(errorCount(cap), 1);
            EXPECT_EQ(SettingsStore::open(dir_)->getInt("Coin", 0), 129);
        }
    }
}

TEST_F(StoreFaults, ATransactionIsOneWriteSeenByReadsInsideAndForgottenWhenCutShort) {
    auto store = SettingsStore::open(dir_);
    store->setInt("Coin", 500);
    const auto onDisk = [&](const char* key) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT value FROM settings WHERE key = '") + key + "'").c_str(), -1, &st,
                           nullptr);
        std::string v = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "-";
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    };
    FaultPlan& plan = faults();
    {
        SettingsStore::Transaction unlock(*store);
        store->setInt("Item3", 1);
        store->setInt("Coin", store->getInt("Coin", 0) - 500);
        {
            SettingsStore::Transaction price(*store);  // nested: the outer one writes
            store->setInt("UnlockValue", store->getInt("UnlockValue", 500) + 500);
            price.commit();
        }
        EXPECT_EQ(store->getInt("Coin", -1), 0);
        EXPECT_EQ(store->getInt("UnlockValue", 0), 1000);
        EXPECT_EQ(plan.ops, 0);
        EXPECT_EQ(onDisk("Coin"), "500");
        unlock.commit();
    }
    EXPECT_EQ(onDisk("Coin"), "0");
    EXPECT_EQ(onDisk("Item3"), "1");
    EXPECT_EQ(onDisk("UnlockValue"), "1000");

    LogCapture cap;
    try {
        SettingsStore::Transaction cut(*store);
        store->setInt("Coin", 999);
        throw std::runtime_error("the unlock failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store->getInt("Coin", -1), 0);
    EXPECT_EQ(onDisk("Coin"), "0");
    EXPECT_TRUE(cap.contains("1 values of a change that did not finish were not saved"));
}

// A change of several keys, either type, cut off by a kill at any write or sync: all or none.
TEST_F(StoreFaults, SetManyIsAllOrNoneWhereverAKillFalls) {
    {
        auto store = SettingsStore::open(dir_);
        store->setMany({{"Coin", 1}, {"CurentLevel", 1}, {"AdmobRewardID", "old"}});
    }
    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 200);
        const int status = inChild([n](FaultPlan& p) { p.exitAtOp = n; },
                                   [this] {
                                       auto store = SettingsStore::open(dir_);
                                       store->setMany({{"Coin", 2}, {"CurentLevel", 2}, {"AdmobRewardID", "new"}});
                                   });
        auto store = SettingsStore::open(dir_);
        const int coin = store->getInt("Coin", 0);
        SCOPED_TRACE(n);
        EXPECT_EQ(store->getInt("CurentLevel", 0), coin);
        EXPECT_EQ(store->getString("AdmobRewardID", ""), coin == 1 ? "old" : "new");
        if (status == 0) break;
        ASSERT_EQ(status, FaultVfs::kKilled);
        if (coin == 2) store->setMany({{"Coin", 1}, {"CurentLevel", 1}, {"AdmobRewardID", "old"}});
    }
    EXPECT_GT(n, 3);
}

// A carry into a fresh store cut off at any write, or between its renames, loses nothing.
TEST_F(StoreFaults, ACarryCutOffAnywhereLosesNothing) {
    seed();
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 200);
        const int status = inChild(
            [this, n](FaultPlan& p) {
                p.makeReadOnly(file());
                p.exitAtOp = n;
            },
            [this] { SettingsStore::open(dir_)->setInt("Coin", 1300); });
        SCOPED_TRACE(n);
        auto store = SettingsStore::open(dir_);
        const int coin = store->getInt("Coin", 0);
        if (status != 0) {
            EXPECT_TRUE(coin == 1234 || coin == 1300) << coin;
        }
        expectSeeded(*store, status == 0 ? 1300 : coin);
        if (status == 0) break;
        ASSERT_EQ(status, FaultVfs::kKilled);
        store->setInt("Coin", 1234);
    }
    // Between the renames: the whole fresh copy is there as settings.db.ready, the original
    // still in place or already aside.
    for (bool originalMoved : {false, true}) {
        SCOPED_TRACE(originalMoved);
        const fs::path other = dir_ / "other";
        SettingsStore::open(other)->setInt("Coin", 1400);
        fs::rename(other / "settings.db", dir_ / "settings.db.ready");
        if (originalMoved) fs::rename(file(), dir_ / "settings.db.kept-earlier");
        const auto keptBefore = aside(".kept-").size();
        LogCapture cap;
        auto store = SettingsStore::open(dir_);
        EXPECT_EQ(store->getInt("Coin", 0), 1400);
        EXPECT_TRUE(cap.contains("put in place the fresh copy an earlier run made"));
        EXPECT_EQ(aside(".kept-").size(), keptBefore + (originalMoved ? 0 : 1));
        EXPECT_FALSE(fs::exists(dir_ / "settings.db.ready"));
    }
    // A copy that was never finished is dropped; the file in place is the store.
    test::writeBytes(dir_ / "settings.db.new", "half a copy");
    EXPECT_EQ(SettingsStore::open(dir_)->getInt("Coin", 0), 1400);
    EXPECT_FALSE(fs::exists(dir_ / "settings.db.new"));
}

// A value of another type than the key's reads as the default, with one line naming the key and
// what it holds (a damaged store or a foreign writer put it there).
TEST_F(StoreFaults, AValueOfTheWrongTypeReadsAsTheDefaultWithOneLine) {
    SettingsStore::open(dir_)->setInt("Level", 3);
    rawSql("INSERT INTO settings VALUES('Coin', 'lots'), ('Price', 1.5), ('Flag', x'01'), ('Wide', 5000000000),"
           "('Unit', 7)");
    auto store = SettingsStore::open(dir_);
    const struct {
        const char* key;
        const char* line;
    } cases[] = {
        {"Coin", "\"Coin\" holds a text, not an integer; reading the default 0"},
        {"Price", "\"Price\" holds a real, not an integer; reading the default 0"},
        {"Flag", "\"Flag\" holds a blob, not an integer; reading the default 0"},
        {"Wide", "\"Wide\" holds an integer wider than 32 bits, not an integer; reading the default 0"},
    };
    for (const auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(store->getInt(c.key, 0), 0) << c.key;
        EXPECT_EQ(store->getInt(c.key, 0), 0) << c.key;
        EXPECT_EQ(errorCount(cap), 1) << c.key;
        EXPECT_TRUE(cap.contains("Settings store " + file().string() + ": " + c.line)) << c.key;
    }
    LogCapture cap;
    EXPECT_EQ(store->getString("Unit", "id"), "id");
    EXPECT_TRUE(cap.contains("\"Unit\" holds an integer, not a text; reading the default \"id\""));
    EXPECT_EQ(store->getInt("Level", 0), 3);
    EXPECT_EQ(errorCount(cap), 1);
}

}  // namespace
