// Audio: the cost of one device callback (mixing a 512-frame buffer), of starting a sound,
// and of synthesizing the game's effects at start-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "content/sound_effects.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"

namespace {

engine::ClipRef longClip() {
    auto b = engine::synth::tone({.wave = engine::synth::Wave::Saw, .seconds = 5.0f, .startHz = 220.0f, .endHz = 880.0f});
    return engine::shareClip(engine::synth::makeClip("bench", std::move(b)));
}

// One audio callback's worth of work: 512 mono frames (11.6 ms of sound) from N voices at
// pitches that are not 1, so every read interpolates.
void BM_Mixer_Mix512(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    engine::Mixer mixer;
    const auto clip = longClip();
    std::vector<float> out(512);
    auto start = [&] {
        mixer.stopAll();
        for (int i = 0; i < voices; ++i) mixer.play(1, clip, 0.2f, 0.75f + 0.1f * static_cast<float>(i));
    };
    start();
    int calls = 0;
    for (auto _ : state) {
        mixer.mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
        if (++calls == 150) {  // restart before the clip runs out (5 s / 11.6 ms ~ 430 calls)
            state.PauseTiming();
            start();
            calls = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Mixer_Mix512)->Arg(8)->Arg(1)->Arg(32);

// playOneShot's share: start a voice in a full mixer (it takes the oldest slot).
void BM_Mixer_PlayInFullMixer(benchmark::State& state) {
    engine::Mixer mixer;
    const auto clip = longClip();
    for (int i = 0; i < mixer.maxVoices(); ++i) mixer.play(1, clip);
    for (auto _ : state) benchmark::DoNotOptimize(mixer.play(2, clip, 0.5f, 1.2f));
}
BENCHMARK(BM_Mixer_PlayInFullMixer);

// Silent mode's per-frame step.
void BM_Mixer_Advance8(benchmark::State& state) {
    engine::Mixer mixer;
    const auto clip = longClip();
    for (int i = 0; i < 8; ++i) mixer.play(1, clip, 1.0f, 1e-3f);  // clamped to the slowest pitch: never ends
    for (auto _ : state) mixer.advance(1.0 / 60.0);
}
BENCHMARK(BM_Mixer_Advance8);

// Start-up: all seven game effects.
void BM_SoundEffects_MakeAll(benchmark::State& state) {
    for (auto _ : state)
        for (int t = 0; t < zavtik::kSoundEffectCount; ++t) benchmark::DoNotOptimize(zavtik::makeSoundEffect(t));
}
BENCHMARK(BM_SoundEffects_MakeAll)->Unit(benchmark::kMillisecond);

}  // namespace
