#pragma once
// The runtime: owns the world and its engine subsystems, the settings store, the backend
// (a window, or nothing when headless) and the frame loop; plays a script; runs the game
// binary's main through runMain.
//
//   int main(int argc, char** argv) { return engine::runMain(argc, argv, game::setup); }
//
// setup registers the scenes (World::registerScene); the runtime loads scene 0 after it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/backend.h"
#include "engine/core/world.h"
#include "engine/runtime/options.h"
#include "engine/runtime/script.h"

namespace engine {

class AudioSystem;
class Recorder;
class ReplayTape;
class SettingsStore;
class UiSystem;

struct BackendRequest {
    glm::ivec2 size{540, 960};  // wanted drawable size in pixels
    int fps = 60;
    bool offscreen = false;     // headless screenshots: no visible window
    bool gles = false;          // an OpenGL ES 3.0 context instead of 3.3 core
    std::string title = "Zavtik";
};

// Makes the platform backend. It may add subsystems to the world (the renderer's draw
// phase). Returns nullptr (after an error line) when no window can be had.
using BackendFactory = std::function<std::unique_ptr<Backend>(World&, const BackendRequest&)>;

// The pieces of the platform that the runtime can't name by itself yet. One left empty is
// simply skipped.
struct RuntimeHooks {
    // The desktop window, or with request.offscreen an offscreen surface for --headless
    // --screenshot. defaultRuntimeHooks() fills it with engine/render's desktop backend. Empty: every
    // run is headless.
    BackendFactory makeDesktopBackend;
};

// The hooks a runtime uses unless given others: engine/render's desktop backend.
RuntimeHooks defaultRuntimeHooks();

class Runtime {
public:
    // Sets up logging (--log), the seed, the data dir, the settings store, the world with its
    // subsystems and the backend. Throws UsageError when the --log file can't be opened.
    explicit Runtime(RuntimeOptions options, RuntimeHooks hooks = defaultRuntimeHooks());
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    World& world() { return *world_; }
    UiSystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    SettingsStore& settings() { return *store_; }  // the world's store
    Backend* backend() { return backend_.get(); }  // nullptr when headless
    const RuntimeOptions& options() const { return options_; }
    // True when frames run on the simulated clock: --headless, or no window backend.
    bool simulatedClock() const { return simulated_; }
    // The seed of the world's random generator for this run (known once start() has run):
    // --seed, a recording's, or one chosen at launch; the log's "Run seed N" line says it.
    std::uint64_t seed() const { return seed_; }

    void setScript(Script script);
    const Script& script() const { return script_; }

    // Loads scene 0 (once). Throws UsageError for a headless run that would never end.
    void start();
    // Runs one frame: events, the scripted input of this frame, the world's frame, present,
    // the dumps of this frame. Returns false once the run is over.
    bool step();
    bool finished() const { return finished_; }
    // The number of the next frame to run, which is also the number of frames run so far.
    std::int64_t frame() const { return frame_; }
    // start(), step() until finished, then the screenshot. Returns the exit code (0).
    int run();

    // Prints "DUMP {...}" for the current state to stdout and the --log file.
    void dump(std::int64_t frame);

private:
    class LogFile;
    void applyBefore(std::int64_t frame);
    void apply(const ScriptEvent& event);
    void applyAfter(std::int64_t frame);
    void expandSwipes();
    void sleepToCap(std::chrono::steady_clock::time_point frameStart);
    void finish();

    RuntimeOptions options_;
    RuntimeHooks hooks_;
    std::unique_ptr<LogFile> logFile_;
    std::string tempDataDir_;  // headless without --data-dir: removed when the runtime goes
    std::uint64_t seed_ = 0;
    SettingsStore* store_ = nullptr;  // owned by the world's service table
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<World> world_;
    UiSystem* ui_ = nullptr;
    AudioSystem* audio_ = nullptr;

    std::unique_ptr<Recorder> recorder_;      // --record
    std::unique_ptr<ReplayTape> replayTape_;  // a recorded session's service answers
    std::optional<float> scriptFrameTime_;    // the script's frametime in force

    Script script_;
    std::vector<ScriptEvent> events_;  // the script with swipes expanded into pointer events
    std::size_t cursor_ = 0;

    bool simulated_ = true;
    bool started_ = false;
    bool finished_ = false;
    bool quit_ = false;
    std::int64_t frame_ = 0;
    std::optional<std::int64_t> limit_;
    std::optional<std::chrono::steady_clock::time_point> lastFrameStart_;
    std::chrono::steady_clock::time_point deadline_{};
};

// Parses the command line, loads the script, makes the runtime, lets setupGame register
// the game, runs it. Exit codes: 0 a run (or --help), 2 a bad option or script line
// (message and usage on stderr), 1 an error escaping the game's setup.
// When the process started, as the runtime counts it (first call; runMain makes it at once).
std::chrono::steady_clock::time_point processStart();

int runMain(int argc, char** argv, const std::function<void(Runtime&)>& setupGame,
            RuntimeHooks hooks = defaultRuntimeHooks());

}  // namespace engine
