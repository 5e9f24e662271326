/*
 * Turns one level's JSON file into a LevelLayout whose numbers have been range-checked, or throws
 * a DataError at the first fault. loadLevelLayout walks the document from the top level to pieces
 * to their coins, obstacles and anchors, and asks a Reader for each value. The Reader holds the
 * file name for error texts and gathers unknown keys as it goes, so one Reader serves the whole
 * file and reports those keys once at the end. Running totals across the pieces keep the level
 * inside its overall bounds.
 */
#include "world/level_data.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "engine/core/log.h"
#include "engine/data/json_reader.h"
#include "world/data_files.h"

namespace zavtik {
namespace {

using engine::data::quoteJson;
using nlohmann::json;

// Reads one level file's values with errors that name the file and the field. Nothing in
// here writes out more of a value than quoteJson shows.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Never returns, which the readers below rely on: after a failed check they go on to use the
    // iterator or value without another test.
    [[noreturn]] void fail(const std::string& where, const std::string& problem) const {
        throw DataError(file_ + ": " + where + ": " + problem);
    }

    // `v` must be an object; keys outside `known` are remembered for one line at the end.
    void object(const json& v, const std::string& where, std::initializer_list<const char*> known) {
        // Callers run this check before reading fields, because find() on a JSON value that is not
        // an object just returns end(): a number in place of a coin run would otherwise be
        // reported as a missing "lane".
        if (!v.is_object()) fail(where, "expected an object, found " + quoteJson(v));
        for (auto it = v.begin(); it != v.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                // Only the first five keys are stored, but all are counted. A key "lanes" in the
                // first coin run of the second piece is stored as "pieces[1].coins[0].lanes"; a
                // key at the top level gets no prefix.
                if (unknown_.size() < kShownUnknown)
                    unknown_.push_back((where == "top level" ? "" : where + ".") + engine::data::cutText(it.key(), 40));
                ++unknownCount_;
            }
        }
    }

    // Reads a whole number in lo..hi, both ends included. An absent key gives the fallback, which
    // is not range-checked, or fails when the fallback is nullopt. A value such as 2.0 is stored
    // as a floating-point number and is refused.
    int integer(const json& o, const char* key, const std::string& where, int lo, int hi,
                std::optional<int> fallback) const {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (fallback) return *fallback;
            fail(where, std::string("missing \"") + key + "\"");
        }
        const std::string field = where + "." + key;
        if (!it->is_number_integer()) fail(field, "expected a whole number, found " + quoteJson(*it));
        // The reader keeps numbers >= 0 unsigned: compare them as such, so one beyond the
        // signed range is out of range rather than wrapped around.
        bool inRange;
        if (it->is_number_unsigned()) {
            const auto u = it->get<std::uint64_t>();
            // A lo of zero or less is met by any unsigned value, and casting a negative lo would
            // turn it into a huge bound, so the lower test is skipped then. hi is cast without
            // such a test and so must not be negative.
            inRange = u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
        } else {
            const auto n = it->get<std::int64_t>();
            inRange = n >= lo && n <= hi;
        }
        if (!inRange)
            fail(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + quoteJson(*it));
        // The range check has already placed the value between two ints, so neither conversion can
        // lose anything.
        return static_cast<int>(it->get<std::int64_t>());
    }

    // An absent key gives 0, which for an obstacle's x means no sideways shift. The check is made
    // on the double, before narrowing to float.
    float number(const json& o, const char* key, const std::string& where, float lo, float hi) const {
        const auto it = o.find(key);
        if (it == o.end()) return 0.0f;
        const std::string field = where + "." + key;
        if (!it->is_number()) fail(field, "expected a number, found " + quoteJson(*it));
        const double d = it->get<double>();
        if (!(d >= lo && d <= hi))  // also refuses NaN
            fail(field, "must be from " + quoteJson(lo) + " to " + quoteJson(hi) + ", not " + quoteJson(*it));
        return static_cast<float>(d);
    }

    bool boolean(const json& o, const char* key, const std::string& where) const {
        const auto it = o.find(key);
        if (it == o.end()) return false;
        if (!it->is_boolean()) fail(where + "." + key, "expected true or false, found " + quoteJson(*it));
        return it->get<bool>();
    }

    // Returns a reference into `o`, or to a shared empty array when the key is absent, so callers
    // can loop without a special case. The result must not outlive the document it came from.
    const json& list(const json& o, const char* key, const std::string& where) const {
        static const json empty = json::array();
        const auto it = o.find(key);
        if (it == o.end()) return empty;
        if (!it->is_array()) fail(where == "top level" ? key : where + "." + key, "expected a list, found " + quoteJson(*it));
        return *it;
    }

    // One line for all the keys the format does not know, or nothing.
    void reportUnknown() const {
        if (unknownCount_ == 0) return;
        std::string line = file_ + ": unknown keys ignored:";
        for (std::size_t i = 0; i < unknown_.size(); ++i) line += (i ? ", " : " ") + unknown_[i];
        // With seven unknown keys the line names five and ends in "and 2 more".
        if (unknownCount_ > unknown_.size()) line += " and " + std::to_string(unknownCount_ - unknown_.size()) + " more";
        engine::logError(line);
    }

private:
    static constexpr std::size_t kShownUnknown = 5;
    std::string file_;
    std::vector<std::string> unknown_;
    std::size_t unknownCount_ = 0;
};

}  // namespace

// Sums the pieces' lengths: pieces of 3 and 5 segments give 8. A layout without pieces gives 0.
int LevelLayout::segmentCount() const {
    int n = 0;
    for (const auto& p : pieces) n += p.segments;
    return n;
}

std::string levelFile(int level) { return "levels/level" + std::to_string(level) + ".json"; }

LevelLayout loadLevelLayout(int level) {
    const std::string relative = levelFile(level);
    const json doc = loadDataFile(relative);
    // loadDataFile adds the data directory itself and so takes the relative name, while the Reader
    // gets the full path so that its errors name the file the same way.
    Reader r(dataPath(relative));
    // Tested ahead of r.object so that the message can say which list the file should hold.
    if (!doc.is_object()) r.fail("top level", "expected an object with a list \"pieces\", found " + quoteJson(doc));
    r.object(doc, "top level", {"name", "pieces"});
    LevelLayout layout;
    if (const auto name = doc.find("name"); name != doc.end()) {
        if (!name->is_string()) r.fail("name", "expected a text, found " + quoteJson(*name));
        // A long name is cut rather than refused, and an absent one leaves the layout's name
        // empty.
        layout.name = engine::data::cutText(name->get_ref<const std::string&>(), 100);
    }
    // list() treats an absent key as an empty list, so without this test a file lacking "pieces"
    // would be told that it needs at least one piece.
    if (!doc.contains("pieces")) r.fail("top level", "missing the list \"pieces\"");
    const auto& pieces = r.list(doc, "pieces", "top level");
    if (pieces.empty()) r.fail("pieces", "a level needs at least one piece");
    if (pieces.size() > static_cast<std::size_t>(kMaxLevelPieces))
        r.fail("pieces", "a level has at most " + std::to_string(kMaxLevelPieces) + " pieces, this one has " +
                             std::to_string(pieces.size()));
    int segments = 0, obstacleCount = 0, coinRuns = 0;
    // Adds to a running total or fails the file. `count` never exceeds `max`, so the subtraction
    // can't go negative, and comparing with the room left avoids overflowing the sum. With 480 of
    // 500 segments used, a piece of 20 fits and one of 21 fails.
    auto total = [&](int& count, std::size_t add, int max, const std::string& field, const char* what) {
        if (add > static_cast<std::size_t>(max - count))
            r.fail(field, std::string("a level has at most ") + std::to_string(max) + " " + what + " in all");
        count += static_cast<int>(add);
    };
    layout.pieces.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string where = "pieces[" + std::to_string(i) + "]";
        const auto& p = pieces[i];
        r.object(p, where, {"segments", "coins", "obstacles", "anchors"});
        LevelPiece piece;
        piece.segments = r.integer(p, "segments", where, 1, kMaxPieceSegments, std::nullopt);
        total(segments, static_cast<std::size_t>(piece.segments), kMaxLevelSegments, where + ".segments", "segments");
        // Segment indices count from 0 within the piece: 3 segments allow 0..2. A piece has at
        // least one segment, so `last` is never negative.
        const int last = piece.segments - 1;

        const auto& coins = r.list(p, "coins", where);
        // The whole list is counted before its entries are read, so a list that is too long is
        // refused before any entry is parsed.
        total(coinRuns, coins.size(), kMaxLevelCoinRuns, where + ".coins", "coin runs");
        for (std::size_t c = 0; c < coins.size(); ++c) {
            const std::string w = where + ".coins[" + std::to_string(c) + "]";
            r.object(coins[c], w, {"lane", "from", "to", "extra"});
            LevelCoins run;
            run.lane = r.integer(coins[c], "lane", w, 0, 2, std::nullopt);
            run.from = r.integer(coins[c], "from", w, 0, last, 0);
            // The lower bound and the fallback are both the run's own start, which keeps from <=
            // to. In a piece of five segments, "from": 2 alone covers segment 2 only, while
            // "from": 3 with "to": 2 fails as outside 3..4.
            run.to = r.integer(coins[c], "to", w, run.from, last, run.from);
            run.extra = r.boolean(coins[c], "extra", w);
            piece.coins.push_back(run);
        }

        const auto& obstacles = r.list(p, "obstacles", where);
        total(obstacleCount, obstacles.size(), kMaxLevelObstacles, where + ".obstacles", "obstacles and anchors");
        for (std::size_t o = 0; o < obstacles.size(); ++o) {
            const std::string w = where + ".obstacles[" + std::to_string(o) + "]";
            const auto& ob = obstacles[o];
            r.object(ob, w, {"segment", "template", "x"});
            LevelObstacle out;
            out.segment = r.integer(ob, "segment", w, 0, last, std::nullopt);
            const auto t = ob.find("template");
            // Only the form of the name is checked here: present, a text, not empty and within
            // kMaxTemplateName. Whether such a template exists is not looked up.
            if (t == ob.end()) r.fail(w, "missing the template name \"template\"");
            if (!t->is_string() || t->get_ref<const std::string&>().empty())
                r.fail(w + ".template", "expected a template name, found " + quoteJson(*t));
            if (t->get_ref<const std::string&>().size() > kMaxTemplateName)
                r.fail(w + ".template", "no template has a name that long: " + quoteJson(*t));
            out.templateName = t->get<std::string>();
            out.x = r.number(ob, "x", w, -25.0f, 25.0f);
            piece.obstacles.push_back(std::move(out));
        }

        const auto& anchors = r.list(p, "anchors", where);
        // Uses the same counter as the obstacles, so 300 obstacles followed by 201 anchors fail
        // here.
        total(obstacleCount, anchors.size(), kMaxLevelObstacles, where + ".anchors", "obstacles and anchors");
        for (std::size_t a = 0; a < anchors.size(); ++a) {
            const std::string w = where + ".anchors[" + std::to_string(a) + "]";
            r.object(anchors[a], w, {"segment", "type"});
            LevelAnchor an;
            an.segment = r.integer(anchors[a], "segment", w, 0, last, std::nullopt);
            const auto t = anchors[a].find("type");
            if (t == anchors[a].end()) r.fail(w, "missing \"type\" (\"Type_1\" or \"Type_2\")");
            // Comparing a JSON value of another kind with a text is simply false, so a number or
            // null ends in the error branch without a separate type check.
            if (*t == "Type_1")
                an.type = PlatformType::Type_1;
            else if (*t == "Type_2")
                an.type = PlatformType::Type_2;
            else
                r.fail(w + ".type", "expected \"Type_1\" or \"Type_2\", found " + quoteJson(*t));
            piece.anchors.push_back(an);
        }
        layout.pieces.push_back(std::move(piece));
    }
    // Reached only when every piece has passed, so a file that fails gives its DataError without
    // the line about unknown keys.
    r.reportUnknown();
    return layout;
}

}  // namespace zavtik
