/*
 * Paints one played level from above into an RGBA buffer in memory and writes it out as a PNG.
 * writeLevelReport sizes the picture from the verdict's trace with viewOf, then hands one Canvas
 * to the road, obstacle and path painters in turn; that order is the stacking order, since later
 * paint covers or blends over earlier paint. View turns world x and z into pixels, and height only
 * chooses an obstacle's colour. Frame numbers in strokes and moments index the trace's per-frame
 * lists, so the verdict and its trace must come from the same run.
 */
#include "devtools/level_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <stb_image_write.h>

namespace zavtik::devtools {
namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Pixels lie row by row from the top, four bytes each, without padding. Shapes may run past the
// edges, because put drops what falls outside.
class Canvas {
public:
    // The buffer starts as zeros and the fill is blended like any other colour, so only an opaque
    // fill comes out as given.
    Canvas(int w, int h, Rgba fill) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, fill);
    }
    void put(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
        // Alpha 70 gives a = 0.27: orange's red of 240 over road grey 92 becomes 92 + 148 * 0.27,
        // stored as 132. The differences are signed, so darker paint works too.
        float a = c.a / 255.0f;
        p[0] = static_cast<std::uint8_t>(p[0] + (c.r - p[0]) * a);
        p[1] = static_cast<std::uint8_t>(p[1] + (c.g - p[1]) * a);
        p[2] = static_cast<std::uint8_t>(p[2] + (c.b - p[2]) * a);
        // The picture stays opaque, however translucent the paint.
        p[3] = 255;
    }
    void rect(float x0, float y0, float x1, float y1, Rgba c) {
        // Corners may come in either order. Rounding outward keeps thin shapes visible: x from
        // 10.2 to 10.6 still fills pixel 10. The upper ends are exclusive.
        int ax = static_cast<int>(std::floor(std::min(x0, x1))), bx = static_cast<int>(std::ceil(std::max(x0, x1)));
        int ay = static_cast<int>(std::floor(std::min(y0, y1))), by = static_cast<int>(std::ceil(std::max(y0, y1)));
        ax = std::max(ax, 0), ay = std::max(ay, 0), bx = std::min(bx, w_), by = std::min(by, h_);
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x) put(x, y, c);
    }
    // Unlike rect, this needs x0 < x1 and y0 < y1, or the edges land outside the shape. An edge at
    // a fractional position covers two pixels instead of one.
    void frame(float x0, float y0, float x1, float y1, Rgba c) {
        rect(x0, y0, x1, y0 + 1, c);
        rect(x0, y1 - 1, x1, y1, c);
        rect(x0, y0, x0 + 1, y1, c);
        rect(x1 - 1, y0, x1, y1, c);
    }
    void disc(float cx, float cy, float r, Rgba c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
    }
    void ring(float cx, float cy, float r, float width, Rgba c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                // The band lies half inside and half outside r: radius 11 and width 2.5 keep
                // distances from 9.75 to 12.25.
                if (std::abs(d - r) <= width * 0.5f) put(x, y, c);
            }
    }
    void line(float x0, float y0, float x1, float y1, float width, Rgba c) {
        float len = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // One square is stamped about every pixel along the longer side: from (0,0) to (12,5) n is
        // 12, which makes 13 stamps. The minimum of 1 avoids dividing by zero when both ends
        // coincide. Stamps overlap, so a translucent colour would build up.
        int n = std::max(1, static_cast<int>(len));
        for (int i = 0; i <= n; ++i) {
            float t = static_cast<float>(i) / n;
            rect(x0 + (x1 - x0) * t - width / 2, y0 + (y1 - y0) * t - width / 2, x0 + (x1 - x0) * t + width / 2,
                 y0 + (y1 - y0) * t + width / 2, c);
        }
    }
    bool save(const std::string& path) const { return stbi_write_png(path.c_str(), w_, h_, 4, px_.data(), w_ * 4) != 0; }

private:
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// The two scales differ, so distances and angles in the picture are not true to the world. The
// width is 2 * 7 * 26 = 364 pixels.
constexpr float kPxPerX = 26.0f;  // across the track
constexpr float kPxPerZ = 6.0f;   // along it
constexpr float kHalfWidth = 7.0f;
constexpr float kJumpable = 1.0f;   // an obstacle no higher than this is jumped
constexpr float kSlidable = 1.2f;   // one that starts this high is slid under

// Where the track lands on the picture: across it left to right, forward up.
struct View {
    float zMin = -5, zMax = 10;
    int w = 0, h = 0;
    float X(float x) const { return (x + kHalfWidth) * kPxPerX; }
    // Rows count downward, hence the flip: with zMin -5 and h 90, z 0 lands on row 60 and z 10 on
    // row 0. A box's hi.z is therefore its top edge, and goes first where the order matters.
    float Y(float z) const { return static_cast<float>(h) - (z - zMin) * kPxPerZ; }
};

View viewOf(const RunResult& t) {
    View view;
    for (const Box& g : t.ground) view.zMax = std::max(view.zMax, g.hi.z);
    if (t.haveFinish) view.zMax = std::max(view.zMax, t.finishLine.hi.z + 5);
    view.w = static_cast<int>(2 * kHalfWidth * kPxPerX);
    view.h = static_cast<int>((view.zMax - view.zMin) * kPxPerZ);
    // Limits the buffer to about 29 million bytes. As Y counts from the bottom, a level longer
    // than about 3333 units loses its far end.
    if (view.h > 20000) view.h = 20000;
    return view;
}

// Road, segment by segment, and the lanes; the finish line and the coins.
void drawRoad(Canvas& c, const View& v, const RunResult& t) {
    for (const Box& g : t.ground) {
        if (g.hi.x - g.lo.x > 2 * kHalfWidth + 2) continue;  // the wide floor under everything
        c.rect(v.X(g.lo.x), v.Y(g.hi.z), v.X(g.hi.x), v.Y(g.lo.z), {92, 92, 100, 255});
    }
    // A distance scale: one line every 10 units, 60 pixels apart.
    for (float z = 0; z < v.zMax; z += 10) c.rect(v.X(-4.5f), v.Y(z) - 1, v.X(4.5f), v.Y(z), {70, 70, 78, 255});
    for (float lane : {-3.0f, 0.0f, 3.0f})
        for (float z = v.zMin; z < v.zMax; z += 2)
            c.rect(v.X(lane) - 0.5f, v.Y(z + 1), v.X(lane) + 0.5f, v.Y(z), {150, 150, 160, 255});
    if (t.haveFinish) {
        const Box& f = t.finishLine;
        for (float x = f.lo.x; x < f.hi.x; x += 0.5f)
            for (int row = 0; row < 2; ++row) {
                // The column number counts half units and the row shifts it by one: 1.5 units in
                // is column 3, dark in row 0 and light in row 1.
                bool dark = (static_cast<int>((x - f.lo.x) * 2) + row) % 2;
                float z0 = (f.lo.z + f.hi.z) * 0.5f + row * 0.5f;
                c.rect(v.X(x), v.Y(z0 + 0.5f), v.X(x + 0.5f), v.Y(z0), dark ? Rgba{20, 20, 20, 255} : Rgba{240, 240, 240, 255});
            }
    }
    for (const glm::vec3& p : t.coinSpots) c.disc(v.X(p.x), v.Y(p.z), 3.0f, {250, 210, 40, 255});
}

// Obstacles: the sweep, then the pose when the runner was nearest.
void drawObstacles(Canvas& c, const View& v, const LevelVerdict& verdict) {
    const RunResult& t = verdict.trace;
    // -1 marks an obstacle without a recorded moment; only its sweep is drawn.
    std::vector<std::int64_t> passFrame(t.obstacles.size(), -1);
    for (const Moment& m : verdict.tightest)
        if (m.obstacleIndex >= 0 && m.obstacleIndex < static_cast<int>(passFrame.size())) passFrame[m.obstacleIndex] = m.frame;
    for (std::size_t i = 0; i < t.obstacles.size(); ++i) {
        const Obstacle& ob = t.obstacles[i];
        const Box& s = ob.sweep;
        // Judged by the extremes of the whole motion: a block on the ground whose top moves
        // between 0.8 and 1.6 counts as 1.6 high and turns red, though it is low enough at times.
        Rgba kind = s.hi.y - 0.0f <= kJumpable + 0.05f ? Rgba{240, 140, 40, 255}
                    : s.lo.y >= kSlidable               ? Rgba{160, 90, 230, 255}
                                                        : Rgba{220, 50, 50, 255};
        for (const Box& ps : ob.partSweeps) {
            c.rect(v.X(ps.lo.x), v.Y(ps.hi.z), v.X(ps.hi.x), v.Y(ps.lo.z), {kind.r, kind.g, kind.b, 70});
            c.frame(v.X(ps.lo.x), v.Y(ps.hi.z), v.X(ps.hi.x), v.Y(ps.lo.z), {kind.r, kind.g, kind.b, 160});
        }
        std::int64_t f = passFrame[i];
        if (f >= 0 && f < static_cast<std::int64_t>(ob.at.size()))
            for (const Box& b : ob.at[f].parts) c.rect(v.X(b.lo.x), v.Y(b.hi.z), v.X(b.hi.x), v.Y(b.lo.z), kind);
    }
}

// The bot's path, its strokes and its three tightest moments.
void drawPath(Canvas& c, const View& v, const LevelVerdict& verdict) {
    const RunResult& t = verdict.trace;
    for (std::size_t f = 1; f < t.runner.size(); ++f) {
        const RunnerFrame& a = t.runner[f - 1];
        const RunnerFrame& b = t.runner[f];
        // Each segment takes the state of its later frame, and sliding wins over being in the air.
        Rgba col = b.sliding ? Rgba{230, 60, 200, 255} : !b.grounded ? Rgba{80, 230, 90, 255} : Rgba{60, 210, 240, 255};
        c.line(v.X(a.position.x), v.Y(a.position.z), v.X(b.position.x), v.Y(b.position.z), 3.0f, col);
    }
    for (const Stroke& s : verdict.strokes)
        if (s.frame >= 0 && s.frame < static_cast<std::int64_t>(t.runner.size())) {
            glm::vec3 p = t.runner[s.frame].position;
            c.rect(v.X(p.x) - 7, v.Y(p.z) - 1, v.X(p.x) + 7, v.Y(p.z) + 1, {255, 255, 255, 255});
        }
    int shown = 0;
    for (const Moment& m : verdict.tightest) {
        // Skipped moments don't use up one of the three places, so a later one in the list can
        // still be shown.
        if (shown == 3 || !std::isfinite(m.margin) || m.frame < 0 || m.frame >= static_cast<std::int64_t>(t.runner.size()))
            continue;
        glm::vec3 p = t.runner[m.frame].position;
        const Box b = t.obstacles[m.obstacleIndex].at[m.frame].bounds();
        glm::vec3 mid = (b.lo + b.hi) * 0.5f;
        c.line(v.X(p.x), v.Y(p.z), v.X(mid.x), v.Y(mid.z), 1.5f, {255, 240, 60, 255});
        // Radii 11, 9 and 7 in list order: the hardest moment gets the widest ring, and rings at
        // nearly the same spot can be told apart.
        c.ring(v.X(p.x), v.Y(p.z), 11.0f - 2.0f * shown, 2.5f, {255, 240, 60, 255});
        ++shown;
    }
}

}  // namespace

// An empty trace still gives a picture, 364 by 90 pixels. The error pointer may be null, and on
// success its text is left alone.
bool writeLevelReport(const LevelVerdict& v, const std::string& path, std::string* error) {
    const View view = viewOf(v.trace);
    Canvas c(view.w, view.h, {34, 70, 40, 255});
    drawRoad(c, view, v.trace);
    drawObstacles(c, view, v);
    drawPath(c, view, v);
    if (!c.save(path)) {
        if (error) *error = "can't write " + path;
        return false;
    }
    return true;
}

}  // namespace zavtik::devtools
