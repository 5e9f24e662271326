// The player's money and progress under faults. One session (a level payout at the finish line,
// the doubled payout, the character offer taken for a video, a coin unlock in the shop) runs on a
// store file through the fault file layer (support/fault_vfs.h):
// - cut off by a kill at every write and sync of the store, one run for each: the store then
//   opens and holds exactly one of the states a clean run passes through (no unlock without its
//   price paid and raised, no offer lost, no payout lost or paid twice);
// - with one write or sync failing, at each of them in turn: the store holds the failed write,
//   writes it again, and the session ends exactly as the clean one does.
// Each run is a child process (a kill ends it for real); several run at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "game_fixture.h"
#include "shell/message.h"
#include "shell/save_watch.h"
#include "shell/ui_manager.h"
#include "support/fault_vfs.h"

namespace {

namespace fs = std::filesystem;
using test::FaultPlan;
using test::FaultVfs;
using zavtik::UIManager;

constexpr int kParallelRuns = 6;
constexpr int kSessionDone = 0;

// Every row of the store's file, in key order, as one line ("key=i:5", "key=t:text").
std::string stateOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM settings ORDER BY key", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                out += "=" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).substr(0, 1) + ":";
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                out += ' ';
            }
        } else {
            out = std::string("unreadable: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The store a session starts from: 480 coins, level 4, character 2 on offer at 80 %, characters
// 2, 3 and 5 locked, the first unlock at 500.
void seedStore(const fs::path& dir) {
    auto store = engine::SettingsStore::open(dir);
    store->setMany({{"Coin", 480}, {"CurentLevel", 4}, {"CurentPlayerIndex", 2}, {"CurentOpenPercentage", 80}});
    for (int n = 0; n < 10; ++n) store->setInt("Item" + std::to_string(n), n == 2 || n == 3 || n == 5 ? 0 : 1);
}

// The session, on the store in dir; afterStep runs after every frame and every action.
void playSession(const fs::path& dir, const std::function<void()>& afterStep) {
    test::GameFixture g(false);
    g.store = engine::SettingsStore::open(dir);
    g.launch();
    g.world->addSubsystem<zavtik::SaveWatch>(*g.world);
    g.world->random().seed(7);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            g.world->frame(1.0f / 60.0f);
            afterStep();
        }
    };
    const auto rewardedVideo = [&](const char* button) {
        // Settings that name no network: the request is held until the reward is granted.
        zavtik::ADSManager::I(*g.world)->SetCurentADSource(zavtik::ADSource::None, false, zavtik::FirstADShow::Fb);
        if (!g.click(button)) throw std::runtime_error(std::string("no ") + button);
        zavtik::ADSManager::I(*g.world)->isRewarded = true;
        frames(2);
    };
    frames(2);
    auto ui = UIManager::I(*g.world);
    ui->GamePlayCoin(26);
    ui->BankRunCoins(true);  // the finish line: the run's coins and the next level
    afterStep();
    ui->coinPanel->setActive(true);
    ui->PanelON(zavtik::DisplayPanel::LevelCompletePanel);
    afterStep();
    rewardedVideo("Collect2XButton");
    frames(25);  // the fill reaches 100: character 2 is offered
    rewardedVideo("GetPlayerButton");
    frames(2);  // the scene reloads
    if (!g.click("ShopButton")) throw std::runtime_error("no shop");
    frames(1);
    if (!g.click("UnlockButton")) throw std::runtime_error("no unlock");
    frames(4 * 60);
}

class MoneyUnderFaults : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zv_money_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        FaultVfs::install();
        seedStore(root_ / "seed");
        cleanRun();
    }
    void TearDown() override { fs::remove_all(root_); }

    // A fresh copy of the seed store for run n.
    fs::path runDir(int n) const {
        const fs::path dir = root_ / ("run" + std::to_string(n));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(root_ / "seed" / "settings.db", dir / "settings.db");
        return dir;
    }
    // The session in child processes, one for each n in [1, last], kParallelRuns at a time, each
    // with the plan arm(n) makes; check(n, status, dir) runs in this process once run n is over.
    void runAll(int last, const std::function<void(FaultPlan&, int)>& arm,
                const std::function<void(int, int, const fs::path&)>& check) {
        std::map<pid_t, int> running;
        const auto reap = [&] {
            int status = 0;
            const pid_t pid = wait(&status);
            ASSERT_GT(pid, 0);
            const int n = running.at(pid);
            running.erase(pid);
            check(n, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), root_ / ("run" + std::to_string(n)));
        };
        for (int n = 1; n <= last; ++n) {
            const fs::path dir = runDir(n);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                arm(FaultVfs::reset(dir), n);
                try {
                    playSession(dir, [] {});
                } catch (...) {
                    _exit(3);
                }
                _exit(kSessionDone);
            }
            running[pid] = n;
            if (static_cast<int>(running.size()) >= kParallelRuns) reap();
        }
        while (!running.empty()) reap();
    }

protected:
    // The clean session, in a child: every state it passes through, and how many writes and
    // syncs it makes.
    void cleanRun() {
        const fs::path dir = runDir(0);
        const fs::path statesFile = root_ / "states.txt";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FaultPlan& plan = FaultVfs::reset(dir);
            std::ofstream out(statesFile);
            std::string last;
            const auto note = [&] {
                const std::string now = stateOf(dir / "settings.db");
                if (now != last) out << now << "\n";
                last = now;
            };
            note();
            try {
                playSession(dir, note);
            } catch (...) {
                _exit(3);
            }
            note();
            out << "ops " << plan.ops << "\n";
            out.close();
            _exit(kSessionDone);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kSessionDone) << status;
        std::ifstream in(statesFile);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("ops ", 0) == 0)
                ops_ = std::stoi(line.substr(4));
            else
                states_.push_back(line);
        }
        ASSERT_GE(states_.size(), 2u);
        final_ = states_.back();
    }

    fs::path root_;
    std::vector<std::string> states_;  // in the order the clean session passes through them
    std::string final_;
    int ops_ = 0;
};

// What the clean session does to the seed, in the states it passes through: the payout (506 at
// level 5), the doubled payout (556), the offer finished (100 %), character 2 taken (unlocked,
// selected, the offer moved on) and one unlock bought (56 coins, the next at 1000).
TEST_F(MoneyUnderFaults, TheCleanSessionPassesThroughTheExpectedStates) {
    const auto has = [](const std::string& state, const std::string& row) {
        return (" " + state).find(" " + row + " ") != std::string::npos;
    };
    const std::string& first = states_.front();
    EXPECT_TRUE(has(first, "Coin=i:480")) << first;
    EXPECT_TRUE(has(final_, "Coin=i:56")) << final_;
    EXPECT_TRUE(has(final_, "CurentLevel=i:5")) << final_;
    EXPECT_TRUE(has(final_, "UnlockValue=i:1000")) << final_;
    EXPECT_TRUE(has(final_, "Item2=i:1")) << final_;
    EXPECT_TRUE(has(final_, "CurentOpenPercentage=i:0")) << final_;
    EXPECT_TRUE(has(final_, "Item3=i:1") != has(final_, "Item5=i:1")) << final_;  // one of them bought
    int coins = 0;
    for (const auto& s : states_)
        for (const char* c : {"Coin=i:506", "Coin=i:556"}) coins += has(s, c);
    EXPECT_GE(coins, 2);
    EXPECT_GT(ops_, 10);
}

TEST_F(MoneyUnderFaults, AKillAtAnyWriteLeavesAStateOfTheCleanSession) {
    const std::set<std::string> clean(states_.begin(), states_.end());
    int killed = 0;
    runAll(
        ops_ + 1, [](FaultPlan& plan, int n) { plan.exitAtOp = n; },
        [&](int n, int status, const fs::path& dir) {
            SCOPED_TRACE(testing::Message() << "killed at write " << n);
            if (n <= ops_) {
                EXPECT_EQ(status, FaultVfs::kKilled);
                killed += status == FaultVfs::kKilled;
            } else {
                EXPECT_EQ(status, kSessionDone);
            }
            engine::SettingsStore::open(dir).reset();  // the next launch, with its recovery
            const std::string state = stateOf(dir / "settings.db");
            EXPECT_TRUE(clean.count(state)) << "a state the clean session never passes through:\n  " << state;
            fs::remove_all(dir);
        });
    EXPECT_EQ(killed, ops_);
}

TEST_F(MoneyUnderFaults, OneFailedWriteAtAnyPointIsWrittenAgainAndTheSessionEndsAsTheCleanOne) {
    runAll(
        ops_,
        [](FaultPlan& plan, int n) {
            plan.failAtOp = n;
            plan.failCode = n % 2 ? SQLITE_FULL : SQLITE_IOERR;
        },
        [&](int n, int status, const fs::path& dir) {
            SCOPED_TRACE(testing::Message() << "failed write " << n);
            EXPECT_EQ(status, kSessionDone);
            engine::SettingsStore::open(dir).reset();
            EXPECT_EQ(stateOf(dir / "settings.db"), final_);
            fs::remove_all(dir);
        });
}

}  // namespace

namespace {

// The player is told once, with a toast, when progress stops being saved; the store is given its
// chance to write every frame, and once it can again, the toast comes back only for a new stop.
TEST(SavingToast, ShowsOnceWhenProgressIsNotBeingSavedAndAgainOnlyAfterItCameBack) {
    const fs::path dir = fs::temp_directory_path() / ("zv_toast_" + std::to_string(getpid()));
    fs::remove_all(dir);
    FaultVfs::install();
    {
        test::GameFixture g(false);
        g.store = engine::SettingsStore::open(dir);
        g.launch();
        g.world->addSubsystem<zavtik::SaveWatch>(*g.world);
        auto& toast = *g.world->findComponent<zavtik::Message>();
        g.frames(2);
        EXPECT_FALSE(toast.messageBox->activeSelf());
        for (int stop = 0; stop < 2; ++stop) {
            SCOPED_TRACE(stop);
            FaultPlan& plan = FaultVfs::reset(dir);
            plan.failAtOp = 1;
            plan.failOps = 1'000'000;
            UIManager::I(*g.world)->AddCoins(29);  // granted, shown, not saved
            g.frames(1);
            EXPECT_TRUE(toast.messageBox->activeSelf());
            EXPECT_EQ(g.get<engine::Text>("messageText").text, zavtik::SaveWatch::kNotSavedToast);
            g.seconds(3);
            EXPECT_FALSE(toast.messageBox->activeSelf()) << "shown again while nothing changed";
            EXPECT_EQ(UIManager::I(*g.world)->Coin(), 29 * (stop + 1));
            FaultVfs::plan() = {};  // the disk takes writes again: within a second they are written
            g.frames(engine::SettingsStore::kFlushesBetweenRetries + 1);
            EXPECT_TRUE(g.store->saving());
            EXPECT_FALSE(toast.messageBox->activeSelf());
        }
    }
    EXPECT_EQ(engine::SettingsStore::open(dir)->getInt("Coin", 0), 58);
    fs::remove_all(dir);
}

}  // namespace
