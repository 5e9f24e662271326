// Settings store: the cost of one set (one durable write) and one get on a file store, as the game
// pays it during play.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace {
namespace fs = std::filesystem;

// A directory of its own for each benchmark. Declare it before the store, so that the store is
// destroyed first and the directory removed after it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zv_store_bench_XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer; on
        // failure it returns null and path stays empty.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_SettingsStore_SetInt(benchmark::State& state) {
    TempDir dir;
    auto store = engine::SettingsStore::open(dir.path);
    std::int32_t coin = 0;
    // Counting up gives every set a value that differs from the stored one.
    for (auto _ : state) store->setInt("Coin", ++coin);
    benchmark::DoNotOptimize(store->getInt("Coin", 0));
}
BENCHMARK(BM_SettingsStore_SetInt);

void BM_SettingsStore_SetString(benchmark::State& state) {
    TempDir dir;
    auto store = engine::SettingsStore::open(dir.path);
    const std::string ids[2] = {"ca-app-pub-0000000000000000/1111111111", "ca-app-pub-0000000000000000/2222222222"};
    int i = 0;
    // The index runs 1, 0, 1, 0, so each write changes the stored text.
    for (auto _ : state) store->setString("AdmobBannerID", ids[++i & 1]);
}
BENCHMARK(BM_SettingsStore_SetString);

void BM_SettingsStore_GetInt(benchmark::State& state) {
    TempDir dir;
    auto store = engine::SettingsStore::open(dir.path);
    for (int i = 0; i < 50; ++i) store->setInt("Item" + std::to_string(i), 1);  // a store of game size
    store->setInt("Vaibrate", 1);
    for (auto _ : state) benchmark::DoNotOptimize(store->getInt("Vaibrate", 0));
}
BENCHMARK(BM_SettingsStore_GetInt);

void BM_SettingsStore_Open(benchmark::State& state) {
    TempDir dir;
    {
        // The inner scope drops this store before the timed opens begin.
        auto store = engine::SettingsStore::open(dir.path);
        for (int i = 0; i < 50; ++i) store->setInt("Item" + std::to_string(i), 1);
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine::SettingsStore::open(dir.path));
}
BENCHMARK(BM_SettingsStore_Open);

}  // namespace
