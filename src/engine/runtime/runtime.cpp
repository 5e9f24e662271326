/*
 * Runs the game binary from command line to exit code. runMain parses the options and the script,
 * builds a Runtime, lets the game register itself and calls run(), which goes through start(),
 * repeated step() calls and finish(). A step pumps the window, feeds the script's input for this
 * frame, advances the world, presents, then handles the script's dumps and quits. Those two script
 * passes share events_ and cursor_, and frame_ ties script, recorder and replay tape to the same
 * frame number. Simulated runs use a fixed or scripted frame time and don't sleep; the others
 * measure real time and are paced by vsync or a sleep.
 */
#include "engine/runtime/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/audio_system.h"
#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/user_data_dir.h"
#include "engine/render/desktop_backend.h"
#include "engine/render/render_world.h"
#include "engine/core/answer_tape.h"
#include "engine/runtime/dump.h"
#include "engine/core/level_choice.h"
#include "engine/runtime/recorder.h"
#include "engine/ui/widgets.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {
// A scripted swipe: press at the screen centre, kSwipeSteps moves over the next frames, then
// the release, kSwipeLength pixels away.
constexpr float kSwipeLength = 150.0f;
// A swipe at frame 10 presses at 10, moves at 11, 12 and 13, and releases at 14.
constexpr int kSwipeSteps = 3;
// Without a window backend and without --frames, a desktop run stops here.
constexpr std::int64_t kFallbackFrames = 600;
// Longest measured frame time, in seconds, handed to the world: after a two second stall it
// advances by 0.1. A frame time from the script is not clamped.
constexpr float kMaxFrameTime = 0.1f;

// Called by runMain before a Runtime exists, so a bad command line fails before a window or
// directory is made, and again by start() for callers that build a Runtime themselves.
void requireAnEnd(const RuntimeOptions& o, const Script& s) {
    if (o.headless && !o.frames && !s.hasQuit())
        throw UsageError("--headless needs --frames N or a script with a quit line, or it would never end");
}

// The runtime's own steps are guarded like the world's hooks: a throw is logged at error level
// as "runtime <phase>: <what>" and the frame goes on.
template <class F>
void guardedStep(const char* phase, F&& fn) {
    // Catches everything, including throws that are not std::exception, and passes them on as an
    // exception_ptr.
    try {
        fn();
    } catch (...) {
        reportCallbackError(std::string("runtime ") + phase, std::current_exception());
    }
}

void writeStdout(std::string_view line) {
    // Written by length because a string_view need not end in a zero byte; the flush lets a
    // program reading the pipe see the line at once.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

// The --log file: every log line with its level, and the raw DUMP lines, in order.
class Runtime::LogFile : public LogSink {
public:
    // Mode "w" empties an existing file. The sink is registered last, so a failed open leaves
    // nothing registered.
    explicit LogFile(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
        if (!file_) throw UsageError("--log can't open '" + path + "' for writing");
        addLogSink(this);
    }
    ~LogFile() override {
        // Unregister before closing, or a later log line would be written to a closed file.
        removeLogSink(this);
        std::fclose(file_);
    }
    void write(LogLevel level, std::string_view text) override {
        // Holds the lock over prefix and text together, so lines from different threads can't mix.
        std::lock_guard lock(mutex_);
        std::fputs(level == LogLevel::Error ? "ERROR " : "INFO ", file_);
        put(text);
    }
    void raw(std::string_view line) {
        std::lock_guard lock(mutex_);
        put(line);
    }

private:
    // Callers hold mutex_ already; locking it here as well would deadlock. Each line is flushed,
    // so the file stays readable up to the last line if the process dies.
    void put(std::string_view s) {
        std::fwrite(s.data(), 1, s.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    std::FILE* file_;
    std::mutex mutex_;
};

RuntimeHooks defaultRuntimeHooks() {
    RuntimeHooks h;
    h.makeDesktopBackend = [](World& world, const BackendRequest& r) -> std::unique_ptr<Backend> {
        std::string error;
        auto backend = makeDesktopBackend(world, r.size, r.offscreen, &error, r.gles);
        // A null backend is passed on, and the constructor then carries on without a window.
        if (!backend) logError("Window: " + error);
        return backend;
    };
    return h;
}

Runtime::Runtime(RuntimeOptions options, RuntimeHooks hooks) : options_(std::move(options)), hooks_(std::move(hooks)) {
    // Comes first so that log lines from the rest of the constructor reach the file.
    if (!options_.logFile.empty()) logFile_ = std::make_unique<LogFile>(options_.logFile);
    // Data dir and settings. A headless run without --data-dir never touches the player's
    // files: the store lives in memory and service caches go to a scratch dir.
    std::string dir;
    if (!options_.dataDir.empty()) {
        dir = userDataDir(options_.dataDir);
    } else if (options_.headless) {
        // mkdtemp replaces the X's in place, so it needs a writable string. When it fails, dir
        // stays empty and the run goes on.
        std::string pattern = (std::filesystem::temp_directory_path() / "zavtik-headless-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) {
            // Remembered so that the destructor can delete the directory.
            tempDataDir_ = made;
            dir = userDataDir(tempDataDir_);
        } else {
            logError("Could not make a scratch data dir in " + std::filesystem::temp_directory_path().string());
        }
    } else {
        dir = userDataDir();
    }
    std::unique_ptr<SettingsStore> store;
    if (options_.headless && options_.dataDir.empty()) {
        store = SettingsStore::openInMemory();
    } else {
        try {
            if (!dir.empty()) store = SettingsStore::open(dir);
        } catch (const std::exception& e) {
            logError(std::string("Settings store: ") + e.what() + "; keeping settings in memory");
        }
        // Reached with no store both when dir is empty and when open() threw, so one line covers
        // the two cases.
        if (!store) store = SettingsStore::openInMemory();
    }

    // The world, and the services every run has: the store first, so it is the last to end.
    world_ = std::make_unique<World>();
    // Covers random draws made while the game is being set up. start() seeds again, so the run's
    // own sequence doesn't depend on how many there were.
    if (options_.seed) world_->random().seed(*options_.seed);
    // The world takes ownership; store_ is just a pointer for settings() and is cleared once the
    // world is gone.
    store_ = &world_->provide(std::move(store));
    world_->provide(std::make_unique<DataDirectory>(DataDirectory{dir}));
    // Provided only with --level, so its presence tells that a level was asked for.
    if (options_.level) world_->provide(std::make_unique<LevelChoice>(LevelChoice{*options_.level}));
    // The requested size, for code that runs before a backend exists; the backend's real size
    // replaces it below.
    world_->input().setScreenSize(glm::vec2(options_.size));
    ui_ = &world_->addSubsystem<UiSystem>(*world_);
    world_->addSubsystem<PhysicsWorld>();
    world_->addSubsystem<Tweens>();
    audio_ = &world_->addSubsystem<AudioSystem>();
    // Particles and the other render-side state advance the same with or without a window.
    ensureRenderWorld(*world_);

    // The backend: a window, an offscreen surface for headless screenshots, or nothing.
    bool wantBackend = !options_.headless || !options_.screenshotFile.empty();
    if (wantBackend && hooks_.makeDesktopBackend) {
        BackendRequest request;
        request.size = options_.size;
        request.fps = options_.fps;
        request.offscreen = options_.headless;
        request.gles = options_.gles;
        // The final 0 keeps a value the user has already set. It has to happen before the backend
        // starts SDL, which reads the variable when it sets up video.
        if (request.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        backend_ = hooks_.makeDesktopBackend(*world_, request);
        if (!backend_ && !options_.headless) logError("Could not open a window; running headless");
    } else if (!options_.headless) {
        logInfo("No window backend in this build; running headless");
    }
    // An offscreen backend keeps the simulated clock. The real clock therefore implies a backend,
    // which step() relies on when it asks about vsync.
    simulated_ = options_.headless || !backend_;
    audio_->open(simulated_);
    if (backend_) world_->input().setScreenSize(glm::vec2(backend_->screenSize()));

    limit_ = options_.frames;
    // Headless runs are left out because requireAnEnd already demands an end from them.
    if (!limit_ && !options_.headless && !backend_) limit_ = kFallbackFrames;
}

Runtime::~Runtime() {
    // The world first (its services with it, the store last): its objects may still save
    // settings or talk to the renderer.
    world_.reset();
    store_ = nullptr;
    // The tapes go after the world, which holds lent references to them, and the replay tape goes
    // before the recorder it may point to.
    replayTape_.reset();
    recorder_.reset();
    backend_.reset();
    if (!tempDataDir_.empty()) {
        std::error_code ec;
        // The error_code form reports failure without throwing, which matters in a destructor; a
        // directory that can't be removed is left behind.
        std::filesystem::remove_all(tempDataDir_, ec);
    }
    // Goes last so that lines logged during the teardown above still reach the file.
    logFile_.reset();
}

void Runtime::setScript(Script script) {
    script_ = std::move(script);
    // events_ is a working copy that gets expanded and sorted; script_ stays as it was loaded.
    events_ = script_.events;
    cursor_ = 0;
    // Before start() the swipes are left alone, since start() expands them. A script set mid-run
    // is expanded now, and its events for frames already past are skipped by applyBefore.
    if (started_) expandSwipes();
}

void Runtime::expandSwipes() {
    using K = ScriptEvent::Kind;
    std::vector<ScriptEvent> out;
    // Uses the screen size at the time of expansion; a later screen event doesn't move swipes
    // already expanded.
    glm::vec2 centre = world_->input().screenSize() * 0.5f;
    for (const ScriptEvent& e : events_) {
        if (e.kind != K::Swipe) {
            out.push_back(e);
            continue;
        }
        ScriptEvent p = e;
        p.kind = K::Press;
        p.point = centre;
        out.push_back(p);
        for (int i = 1; i <= kSwipeSteps; ++i) {
            p.kind = K::Move;
            p.frame = e.frame + i;
            // On a 540x960 screen a swipe of (1, 0) starts at x 270 and moves to 320, 370 and 420.
            p.point = centre + e.swipe * (kSwipeLength * static_cast<float>(i) / kSwipeSteps);
            out.push_back(p);
        }
        // Keeps the point of the last move, so the pointer lifts where the swipe ended.
        p.kind = K::Release;
        p.frame = e.frame + kSwipeSteps + 1;
        out.push_back(p);
    }
    // The cursor needs ascending frames, and a swipe's later events can overlap the script lines
    // after it. A stable sort keeps script order within a frame.
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    events_ = std::move(out);
}

void Runtime::start() {
    // step() and run() both call this, so a second call does nothing.
    if (started_) return;
    // Throws before started_ is set, so a failed start leaves the runtime unstarted.
    requireAnEnd(options_, script_);
    started_ = true;
    expandSwipes();
    // The seed: --seed, else the script's (a recorded session), else a fresh one. Every run
    // logs it, so whatever a tester reports can be played again with --seed.
    std::optional<std::uint64_t> seed = options_.seed;
    if (!seed) seed = script_.seed();
    // random_device yields 32 bits a call here, so two draws fill the upper and lower halves.
    if (!seed) seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    seed_ = *seed;
    // Must come before scene 0 loads, so that random draws during loading repeat with the seed
    // too.
    world_->random().seed(seed_);
    logInfo("Run seed " + std::to_string(seed_));
    if (!options_.recordFile.empty()) {
        recorder_ = std::make_unique<Recorder>(options_.recordFile, seed_);
        recorder_->setButtonNamer([this](glm::vec2 p) {
            Button* b = ui_->buttonAt(p);
            return b ? b->object().name() : std::string();
        });
        world_->input().setFeedObserver(recorder_.get());
        // The world gets a wrapper that refers to the recorder, while the runtime keeps owning it.
        world_->provide<AnswerTape>(std::make_unique<LentAnswerTape>(*recorder_));
    }
    if (script_.isRecording()) {
        // The recorder has to exist by now: a replay that is itself recorded passes its served
        // answers on to it. Without --record the pointer is null.
        replayTape_ = std::make_unique<ReplayTape>(script_, recorder_.get());
        world_->provide<AnswerTape>(std::make_unique<LentAnswerTape>(*replayTape_));
    }
    try {
        world_->loadSceneNow(0);
    } catch (const std::exception& e) {
        // A scene that fails to load is logged and the frames still run.
        logError(std::string("Loading scene 0: ") + e.what());
    }
}

void Runtime::applyBefore(std::int64_t frame) {
    while (cursor_ < events_.size() && events_[cursor_].frame < frame) ++cursor_;
    // Walks with its own index and leaves cursor_ on this frame's first event, so that applyAfter
    // can go over the same events for dumps and quits.
    for (std::size_t i = cursor_; i < events_.size() && events_[i].frame == frame; ++i) {
        const ScriptEvent& e = events_[i];
        guardedStep("script input", [&] { apply(e); });
    }
}

void Runtime::apply(const ScriptEvent& e) {
    using K = ScriptEvent::Kind;
    Input& in = world_->input();
    switch (e.kind) {
        case K::Press: in.feedPointerDown(e.point); break;
        case K::Move: in.feedPointerMove(e.point); break;
        case K::Release: in.feedPointerUp(e.point); break;
        case K::Key: in.feedKey(e.name, e.flag); break;
        case K::Focus: world_->setFocus(e.flag); break;
        // Stays in force for later frames until another frametime event replaces it.
        case K::FrameTime: scriptFrameTime_ = e.seconds; break;
        case K::Screen: in.setScreenSize(e.point); break;
        case K::Click:
            // Noted before the click is carried out, so the note precedes whatever the click
            // causes.
            if (recorder_) recorder_->click(e.name);
            if (!ui_->clickByName(e.name)) {
                // The click failed; look for an active button of that name to tell "not
                // interactable" from "not there".
                auto buttons = world_->findComponents<Button>();
                bool found = std::any_of(buttons.begin(), buttons.end(), [&](Button* b) {
                    return b->activeAndEnabled() && b->object().name() == e.name;
                });
                logError(found ? "click: button " + e.name + " is not interactable"
                               : "click: no active button named " + e.name);
            }
            break;
        case K::Swipe:  // expanded at start
        case K::Recording:
        case K::Seed:    // used at start
        case K::Answer:  // served by the replay tape
        case K::Dump:
        case K::Quit: break;
    }
}

void Runtime::applyAfter(std::int64_t frame) {
    using K = ScriptEvent::Kind;
    for (; cursor_ < events_.size() && events_[cursor_].frame == frame; ++cursor_) {
        if (events_[cursor_].kind == K::Dump) guardedStep("script dump", [&] { dump(frame); });
        // Just sets a flag, so dumps listed after a quit in the same frame are still made.
        if (events_[cursor_].kind == K::Quit) quit_ = true;
    }
}

void Runtime::dump(std::int64_t frame) {
    std::string line = dumpLine(*world_, frame);
    writeStdout(line);
    // Goes in raw, without a level prefix, so the line is the same as on stdout.
    if (logFile_) logFile_->raw(line);
}

bool Runtime::step() {
    if (!started_) start();
    if (finished_) return false;
    auto frameStart = std::chrono::steady_clock::now();
    // Recorder and replay tape learn the frame number before events are pumped, so window input is
    // recorded under this frame.
    if (recorder_) recorder_->beginFrame(frame_);
    if (replayTape_) replayTape_->setFrame(frame_);
    if (backend_) {
        // Stays true if pumping throws, so an error there doesn't end the run.
        bool open = true;
        guardedStep("window events", [&] {
            open = backend_->pumpEvents(*world_);
            world_->input().setScreenSize(glm::vec2(backend_->screenSize()));
        });
        if (!open) {
            // The closed window ends the run before the world's frame, so frame_ isn't advanced
            // and this frame doesn't count as run.
            finished_ = true;
            return false;
        }
    }
    // One over the frame rate, about 0.0167 at 60. A real-clock run uses it for its first frame
    // too, having no earlier start to measure from.
    float dt = 1.0f / static_cast<float>(options_.fps);
    if (!simulated_ && lastFrameStart_)
        dt = std::clamp(std::chrono::duration<float>(frameStart - *lastFrameStart_).count(), 0.0f, kMaxFrameTime);
    lastFrameStart_ = frameStart;

    applyBefore(frame_);
    // Read after applyBefore, so a frametime event already governs its own frame.
    if (scriptFrameTime_) dt = *scriptFrameTime_;
    if (recorder_) {
        // Recorded once the script has been applied, so the file holds the size and time the world
        // really gets.
        recorder_->screen(glm::ivec2(world_->input().screenSize()));
        recorder_->frameTime(dt);
    }
    guardedStep("frame", [&] { world_->frame(dt); });
    if (backend_) {
        guardedStep("present", [&] { backend_->present(); });
        if (frame_ == 0) {
            using ms = std::chrono::duration<double, std::milli>;
            char line[96];
            std::snprintf(line, sizeof line, "First frame shown after %.0f ms",
                          ms(std::chrono::steady_clock::now() - processStart()).count());
            logInfo(line);
        }
    }
    // Dumps come after the world's frame and so show its result; the input of the same frame went
    // in before it.
    applyAfter(frame_);
    if (recorder_) recorder_->endFrame();
    ++frame_;

    // frame_ now equals the number of frames run, so --frames 1 ends after frame 0. Otherwise a
    // real-clock run sleeps when presenting didn't pace it: no vsync wait, or no picture
    // presented.
    if (quit_ || (limit_ && frame_ >= *limit_)) finished_ = true;
    else if (!simulated_ && (!backend_->waitsForVsync() || !backend_->presentedLastFrame())) sleepToCap(frameStart);
    return !finished_;
}

void Runtime::sleepToCap(std::chrono::steady_clock::time_point frameStart) {
    using namespace std::chrono;
    auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / options_.fps));
    // Keep a steady cadence; after a long stall start counting afresh instead of racing.
    if (deadline_ == steady_clock::time_point{} || frameStart > deadline_ + period) deadline_ = frameStart;
    // Adds to the previous deadline, not to the current time, so small delays don't add up. At 60
    // fps with a deadline of 100 ms, a frame starting at 101 waits until 116.7, while one starting
    // at 130 restarts the count and waits until 146.7.
    deadline_ += period;
    std::this_thread::sleep_until(deadline_);
}

void Runtime::finish() {
    std::size_t left = 0;
    // Adds one for each event not yet due. If the run ended with frame_ at 10, events at 10 and 12
    // count as two; older ones that a late setScript brought in don't.
    for (std::size_t i = cursor_; i < events_.size(); ++i) left += events_[i].frame >= frame_;
    if (left > 0)
        logInfo("script: " + std::to_string(left) + " event(s) at frame " + std::to_string(frame_) +
                " or later were not run");
    // Taken after the loop, when the last frame has already been presented.
    if (!options_.screenshotFile.empty()) {
        if (backend_) backend_->screenshot(options_.screenshotFile);
        else logError("--screenshot: no window backend in this build; " + options_.screenshotFile + " not written");
    }
    if (recorder_) {
        // The state the session ended in, so its replay can be checked against it.
        std::int64_t last = std::max<std::int64_t>(frame_ - 1, 0);
        dump(last);
        recorder_->close(last);
    }
}

int Runtime::run() {
    // Called outside the loop so that in the browser build too its UsageError reaches runMain's
    // handlers.
    start();
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: the same step once per animation frame, and back to the page
    // in between. run() returns at once; the runtime lives on (runMain keeps it for the page).
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* runtime = static_cast<Runtime*>(self);
            // runMain has returned by the time the browser calls this, so exceptions have to be
            // caught here.
            try {
                if (runtime->step()) return;
                runtime->finish();
            } catch (const std::exception& e) {
                logError(std::string("runtime frame: ") + e.what());
                // Returns without cancelling, so the browser calls again for the next frame.
                return;
            }
            // Reached once the run is over and finish() has returned.
            emscripten_cancel_main_loop();
        },
        this, 0, false);
#else
    while (step()) {
    }
    finish();
#endif
    return 0;
}

std::chrono::steady_clock::time_point processStart() {
    // Fixed on the first call; later calls return the same moment.
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

int runMain(int argc, char** argv, const std::function<void(Runtime&)>& setupGame, RuntimeHooks hooks) {
    // Made before any other work, so the "First frame shown" time includes option parsing and game
    // setup.
    processStart();
    auto usageError = [](const std::exception& e) {
        std::fprintf(stderr, "zavtik: %s\n\n%s", e.what(), usageText().c_str());
        return 2;
    };
    RuntimeOptions options;
    Script script;
    try {
        options = parseCommandLine(argc, argv);
        // Answered before the script is loaded and the end is checked, so "--help --headless"
        // prints the text instead of failing.
        if (options.help) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        if (!options.scriptFile.empty()) script = loadScript(options.scriptFile);
        requireAnEnd(options, script);
    } catch (const UsageError& e) {
        return usageError(e);
    } catch (const ScriptError& e) {
        // A script error prints its message without the usage text, since the options themselves
        // were fine.
        std::fprintf(stderr, "zavtik: %s\n", e.what());
        return 2;
    }
    try {
#ifdef __EMSCRIPTEN__
        // The frame loop outlives main in the browser: the runtime stays until the page goes.
        Runtime& runtime = *new Runtime(std::move(options), std::move(hooks));
#else
        Runtime runtime(std::move(options), std::move(hooks));
#endif
        runtime.setScript(std::move(script));
        // Runs after the script is set and before start(), so scenes are registered by the time
        // scene 0 loads.
        if (setupGame) setupGame(runtime);
        return runtime.run();
    } catch (const UsageError& e) {
        // Options that fail only when used end up here, such as a --log or --record file that
        // can't be opened.
        return usageError(e);
    } catch (const std::exception& e) {
        // On the desktop, unwinding has already destroyed the runtime and its --log sink by this
        // point.
        logError(std::string("zavtik: ") + e.what());
        return 1;
    }
}

}  // namespace engine
