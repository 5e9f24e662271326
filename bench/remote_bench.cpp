// Remote settings: what the frame pays (the applier's hand-over step with nothing waiting),
// checking a response against the game's keys, and a whole local fetch through the HTTP client
// and the config server on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/remote_config.h"
#include "engine/core/world.h"

#include "services/remote_config_document.h"
#include "services/remote_config_http.h"
#include "services/remote_config_server.h"

namespace {

const char* kExample = ZV_SOURCE_DIR "/data/remote_config_example.json";

// Every frame of play: the applier asks its world's client to hand over finished fetches.
void BM_RemoteConfig_UpdateIdle(benchmark::State& state) {
    engine::World world;
    world.provide<zavtik::IRemoteConfig>(std::make_unique<zavtik::HttpRemoteConfig>(zavtik::RemoteConfigSettings{}, &world));
    for (auto _ : state) zavtik::RemoteConfigOf(world).Update();
}
BENCHMARK(BM_RemoteConfig_UpdateIdle);

void BM_RemoteConfig_CheckResponse(benchmark::State& state) {
    const std::string text = *zavtik::readWholeFile(kExample);
    for (auto _ : state) {
        auto check = zavtik::checkConfigDocument(text);
        benchmark::DoNotOptimize(check);
    }
}
BENCHMARK(BM_RemoteConfig_CheckResponse);

// From FetchConfigs to the completion on the "main thread", cache write included.
void BM_RemoteConfig_LocalFetch(benchmark::State& state) {
    zavtik::RemoteConfigServer server(kExample);
    const int port = server.start(0);
    const auto dir = std::filesystem::temp_directory_path() / "zavtik_remote_bench";
    std::filesystem::create_directories(dir);
    zavtik::RemoteConfigSettings settings;
    settings.url = "http://127.0.0.1:" + std::to_string(port) + "/config";
    settings.cacheFile = (dir / zavtik::kRemoteConfigCacheName).string();
    zavtik::HttpRemoteConfig client(settings);
    bool done = false;
    client.FetchCompleted.add([&](const zavtik::ConfigResponse&) { done = true; });
    for (auto _ : state) {
        done = false;
        client.FetchConfigs({}, {});
        while (!done) {
            client.Update();
            std::this_thread::yield();
        }
    }
    server.stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoteConfig_LocalFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
