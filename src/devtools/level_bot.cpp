/*
 * Searches depth first for a list of strokes that brings the runner to the finish, then measures
 * the run it found. Each attempt plays the level from the start with the strokes chosen so far
 * plus one or two new ones; a hit that counts as progress becomes the next problem to solve, and a
 * dead end takes strokes back. The winning list is played once more with tracing on, and the
 * recorded poses tell how narrowly each obstacle was passed. The verdict text is built from those
 * figures, or from where the search got stuck.
 */
#include "devtools/level_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zavtik::devtools {
namespace {

constexpr std::int64_t kWindow = 90;    // frames before a hit where a new stroke may go
constexpr std::int64_t kSpacing = 5;    // a swipe takes five frames, press to release
constexpr int kCandidates = 36;         // strokes tried per hit
constexpr int kStall = 150;             // plays without getting further before giving up
constexpr std::int64_t kMaxShift = 120; // frames looked at either side for a time margin
constexpr float kNear = 3.0f;           // units along the track: "at" an obstacle

// Frames before the hit at which each stroke most likely clears the obstacle.
std::int64_t leadOf(char dir) {
    switch (dir) {
        case 'U': return 22;
        case 'D': return 12;
        default: return 10;
    }
}

// Starts in the middle lane, 0, and stops at the edges: L, L, R gives -1, -1, 0.
int laneAfter(const std::vector<Stroke>& strokes) {
    int lane = 0;
    for (const Stroke& s : strokes) {
        if (s.dir == 'L') lane = std::max(-1, lane - 1);
        if (s.dir == 'R') lane = std::min(1, lane + 1);
    }
    return lane;
}

class Search {
public:
    Search(int level, std::uint64_t seed, const BotLimits& limits) : level_(level), seed_(seed), limits_(limits) {}

    RunResult play(const std::vector<Stroke>& strokes) {
        ++runs_;
        RunRequest r;
        r.level = level_;
        r.seed = seed_;
        r.strokes = strokes;
        return runLevel(r);
    }

    // `strokes` must be the list that produced `res`. On true it holds the whole winning list; on
    // false it is back as it was on entry, so the caller can go on with its next candidate.
    bool solve(std::vector<Stroke>& strokes, const RunResult& res) {
        if (res.finished) return true;
        if (!res.hit) return false;  // ran out of frames without a hit or a finish
        noteFailure(res);
        std::int64_t h = res.endFrame;
        // New strokes go only after the last one, which keeps the list in time order. With a hit
        // at frame 400 and the last stroke at 380, tries start at max(310, 385) = 385; with the
        // last at 396 there is no room and the search steps back.
        std::int64_t from = std::max<std::int64_t>(h - kWindow, kStartFrame + 1);
        if (!strokes.empty()) from = std::max(from, strokes.back().frame + kSpacing);
        int lane = laneAfter(strokes);
        struct Cand {
            Stroke s;
            std::int64_t score;
            std::int64_t thenJump = 0;  // > 0: a slam, then a jump this many frames later
        };
        // One list per kind of stroke, each nearest its lead time first, taken in turn.
        std::vector<std::vector<Cand>> kinds;
        for (char d : {'U', 'L', 'R', 'D'}) {
            if ((d == 'L' && lane == -1) || (d == 'R' && lane == 1)) continue;
            std::vector<Cand> k;
            // For a hit at frame 400 a jump scores 0 at 378, its lead of 22 frames, and 1 at both
            // 377 and 379.
            for (std::int64_t f = from; f < h; ++f) k.push_back({{f, d}, std::abs((h - f) - leadOf(d))});
            kinds.push_back(std::move(k));
        }
        // Two obstacles too close for one jump: come down hard from the first, jump again.
        for (std::int64_t gapFrames : {kSpacing, 2 * kSpacing}) {
            std::vector<Cand> k;
            // Scored by the jump, not the slam: for a hit at 400 and a gap of 5, the best pair is
            // a slam at 373 and a jump at 378.
            for (std::int64_t f = from; f + gapFrames < h; ++f)
                k.push_back({{f, 'D'}, std::abs((h - f - gapFrames) - leadOf('U')), gapFrames});
            kinds.push_back(std::move(k));
        }
        std::vector<Cand> cands;
        // A stable sort keeps the earlier frame first among equal scores, so the order of tries is
        // fixed.
        for (auto& k : kinds)
            std::stable_sort(k.begin(), k.end(), [](const Cand& a, const Cand& b) { return a.score < b.score; });
        // From the middle lane six kinds share the 36 places, six each; at an edge there are five
        // kinds, so they get seven each and the first an eighth. A list that runs out leaves its
        // places to the others.
        for (std::size_t i = 0; cands.size() < static_cast<std::size_t>(kCandidates); ++i) {
            bool any = false;
            for (auto& k : kinds)
                if (i < k.size() && cands.size() < static_cast<std::size_t>(kCandidates)) {
                    cands.push_back(k[i]);
                    any = true;
                }
            if (!any) break;
        }
        for (const Cand& c : cands) {
            // Neither limit eases while the search unwinds, so once one is reached the outer calls
            // stop at their next candidate too.
            if (runs_ >= limits_.maxRuns || runs_ - furthestAtRun_ > kStall) return false;
            std::size_t before = strokes.size();
            strokes.push_back(c.s);
            if (c.thenJump > 0) strokes.push_back({c.s.frame + c.thenJump, 'U'});
            RunResult next = play(strokes);
            // Hitting the same obstacle again counts only if it comes more than 30 frames later:
            // after a hit at 400, 430 is no progress and 431 is. A run with neither hit nor finish
            // passes here, but solve turns it down at once.
            bool progress = next.finished || !next.hit || next.hitObstacle != res.hitObstacle || next.endFrame > h + 30;
            if (progress && solve(strokes, next)) return true;
            strokes.resize(before);
        }
        return false;
    }

    // A hit at the same frame replaces the kept result but leaves furthestAtRun_ alone, so only a
    // strictly later hit restarts the stall count.
    void noteFailure(const RunResult& r) {
        if (r.endFrame < furthest_.endFrame) return;
        if (r.endFrame > furthest_.endFrame) furthestAtRun_ = runs_;
        furthest_ = r;
    }

    int runs() const { return runs_; }
    const RunResult& furthest() const { return furthest_; }

private:
    int level_;
    std::uint64_t seed_;
    BotLimits limits_;
    int runs_ = 0;
    int furthestAtRun_ = 0;
    RunResult furthest_;
};

// How close the finished run came to each obstacle, in time and in space.
std::vector<Moment> tightestMoments(const RunResult& t) {
    std::vector<Moment> out;
    std::int64_t frames = static_cast<std::int64_t>(t.runner.size());
    for (std::size_t i = 0; i < t.obstacles.size(); ++i) {
        const Obstacle& ob = t.obstacles[i];
        Moment m{ob.name, static_cast<int>(i), -1, std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
        for (std::int64_t f = kStartFrame; f < frames && f < static_cast<std::int64_t>(ob.at.size()); ++f) {
            const Box& body = t.runner[f].body;
            const Body& shape = t.runner[f].shape;
            if (body.hi.z < ob.sweep.lo.z - kNear || body.lo.z > ob.sweep.hi.z + kNear) continue;
            float clearance = ob.at[f].gap(body);
            float margin = std::numeric_limits<float>::infinity();
            // The runner keeps its shape of frame f while the obstacle is shifted in time, one
            // frame further each step, both ways. The first overlap sets the margin, so one found
            // 13 frames away gives 13 / kFps seconds. With none within kMaxShift the margin stays
            // infinite, as for a still obstacle that the runner is clear of.
            if (ob.at[f].overlaps(shape)) margin = 0;
            else
                for (std::int64_t d = 1; d <= kMaxShift; ++d) {
                    bool before = f - d >= 0 && ob.at[f - d].overlaps(shape);
                    bool after = f + d < static_cast<std::int64_t>(ob.at.size()) && ob.at[f + d].overlaps(shape);
                    if (before || after) {
                        margin = static_cast<float>(d) / kFps;
                        break;
                    }
                }
            // Infinite margins compare equal, so for a still obstacle the clearance picks the
            // frame.
            if (margin < m.margin || (margin == m.margin && clearance < m.clearance)) {
                m.margin = margin;
                m.clearance = clearance;
                m.frame = f;
            }
        }
        if (m.frame >= 0) out.push_back(m);
    }
    // Infinite margins sort last, so verdictLine can tell from the first moment alone whether
    // there is a finite one.
    std::sort(out.begin(), out.end(), [](const Moment& a, const Moment& b) {
        if (a.margin != b.margin) return a.margin < b.margin;
        return a.clearance < b.clearance;
    });
    return out;
}

std::string seconds(std::int64_t frame) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(frame - kStartFrame) / kFps);
    return buf;
}

}  // namespace

LevelVerdict validateLevel(int level, std::uint64_t seed, const BotLimits& limits) {
    LevelVerdict v;
    v.level = level;
    v.seed = seed;
    Search search(level, seed, limits);
    std::vector<Stroke> strokes;
    RunResult first = search.play(strokes);
    if (!first.haveFinish) v.error = "the level has no finish line";
    bool ok = search.solve(strokes, first);
    v.runs = search.runs();
    v.obstacles = static_cast<int>(first.obstacles.size());
    if (!ok) {
        // If the very first run has neither a hit nor a finish, noteFailure is never reached and
        // that run is reported instead.
        const RunResult& f = search.furthest().hit ? search.furthest() : first;
        v.failedFrame = f.endFrame;
        v.failedPosition = f.hitAt;
        if (f.hitObstacle >= 0 && f.hitObstacle < static_cast<int>(f.obstacles.size()))
            v.failedAt = f.obstacles[f.hitObstacle].name;
        else if (!f.hit)
            v.failedAt = "no finish reached";
        return v;
    }
    v.finished = true;
    v.strokes = strokes;
    // The search plays do not ask for a trace, so the winning strokes are played again with one.
    // v.runs is already taken and leaves this play out.
    RunRequest r;
    r.level = level;
    r.seed = seed;
    r.strokes = strokes;
    r.trace = true;
    v.trace = runLevel(r);
    v.frames = v.trace.endFrame - kStartFrame;
    v.coins = v.trace.coins;
    v.coinsPlaced = v.trace.coinsPlaced;
    v.tightest = tightestMoments(v.trace);
    return v;
}

std::string verdictLine(const LevelVerdict& v) {
    char buf[512];
    std::string head = "level " + std::to_string(v.level) + " (seed " + std::to_string(v.seed) + "): ";
    if (!v.finished) {
        std::snprintf(buf, sizeof buf, "NOT FINISHED: the bot found no way past %s at z %.1f, x %.1f (t %s) after %d runs",
                      v.failedAt.empty() ? "?" : v.failedAt.c_str(), v.failedPosition.z, v.failedPosition.x,
                      seconds(v.failedFrame).c_str(), v.runs);
        return head + buf + (v.error.empty() ? "" : "; " + v.error);
    }
    std::string hardest = "no obstacle met";
    const Moment* m = v.tightest.empty() ? nullptr : &v.tightest.front();
    if (m && std::isfinite(m->margin)) {
        std::snprintf(buf, sizeof buf, "smallest margin %.2f s at %s (t %s, clearance %.2f)", m->margin,
                      m->obstacle.c_str(), seconds(m->frame).c_str(), m->clearance);
        hardest = buf;
    } else if (m) {
        std::snprintf(buf, sizeof buf, "no moving obstacle in the way; closest %.2f units from %s (t %s)", m->clearance,
                      m->obstacle.c_str(), seconds(m->frame).c_str());
        hardest = buf;
    }
    std::snprintf(buf, sizeof buf, "finished in %lld frames (%.2f s), coins %d/%d, %d obstacles, ",
                  static_cast<long long>(v.frames), static_cast<double>(v.frames) / kFps, v.coins, v.coinsPlaced,
                  v.obstacles);
    return head + buf + hardest + ", " + std::to_string(v.strokes.size()) + " strokes, " + std::to_string(v.runs) +
           " runs";
}

}  // namespace zavtik::devtools
