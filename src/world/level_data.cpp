#include "world/level_data.h"

#include <optional>

#include "world/data_files.h"

namespace zavtik {
namespace {

using nlohmann::json;

struct Reader {
    std::string file;
    [[noreturn]] void fail(const std::string& where, const std::string& problem) const {
        throw DataError(file + ": " + where + ": " + problem);
    }
    int integer(const json& o, const char* key, const std::string& where, int lo, int hi, std::optional<int> fallback) const {
        if (!o.contains(key)) {
            if (fallback) return *fallback;
            fail(where, std::string("missing \"") + key + "\"");
        }
        const auto& v = o[key];
        if (!v.is_number_integer()) fail(where + "." + key, "expected a whole number, found " + v.dump());
        auto n = v.get<long long>();
        if (n < lo || n > hi)
            fail(where + "." + key, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                                        std::to_string(n));
        return static_cast<int>(n);
    }
    const json& list(const json& o, const char* key, const std::string& where) const {
        static const json empty = json::array();
        if (!o.contains(key)) return empty;
        if (!o[key].is_array()) fail(where + "." + key, "expected a list");
        return o[key];
    }
};

}  // namespace

int LevelLayout::segmentCount() const {
    int n = 0;
    for (const auto& p : pieces) n += p.segments;
    return n;
}

std::string levelFile(int level) { return "levels/level" + std::to_string(level) + ".json"; }

LevelLayout loadLevelLayout(int level) {
    const std::string relative = levelFile(level);
    const json doc = loadDataFile(relative);
    Reader r{dataPath(relative)};
    if (!doc.is_object()) r.fail("top level", "expected an object with a list \"pieces\"");
    LevelLayout layout;
    if (doc.contains("name") && doc["name"].is_string()) layout.name = doc["name"].get<std::string>();
    if (!doc.contains("pieces")) r.fail("top level", "missing the list \"pieces\"");
    const auto& pieces = r.list(doc, "pieces", "top level");
    if (pieces.empty()) r.fail("pieces", "a level needs at least one piece");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string where = "pieces[" + std::to_string(i) + "]";
        const auto& p = pieces[i];
        if (!p.is_object()) r.fail(where, "expected an object");
        LevelPiece piece;
        piece.segments = r.integer(p, "segments", where, 1, 50, std::nullopt);
        const int last = piece.segments - 1;
        const auto& coins = r.list(p, "coins", where);
        for (std::size_t c = 0; c < coins.size(); ++c) {
            const std::string w = where + ".coins[" + std::to_string(c) + "]";
            LevelCoins run;
            run.lane = r.integer(coins[c], "lane", w, 0, 2, std::nullopt);
            run.from = r.integer(coins[c], "from", w, 0, last, 0);
            run.to = r.integer(coins[c], "to", w, run.from, last, run.from);
            if (coins[c].contains("extra")) {
                if (!coins[c]["extra"].is_boolean()) r.fail(w + ".extra", "expected true or false");
                run.extra = coins[c]["extra"].get<bool>();
            }
            piece.coins.push_back(run);
        }
        const auto& obstacles = r.list(p, "obstacles", where);
        for (std::size_t o = 0; o < obstacles.size(); ++o) {
            const std::string w = where + ".obstacles[" + std::to_string(o) + "]";
            LevelObstacle ob;
            ob.segment = r.integer(obstacles[o], "segment", w, 0, last, std::nullopt);
            if (!obstacles[o].contains("template") || !obstacles[o]["template"].is_string())
                r.fail(w, "missing the template name \"template\"");
            ob.templateName = obstacles[o]["template"].get<std::string>();
            if (obstacles[o].contains("x")) {
                if (!obstacles[o]["x"].is_number()) r.fail(w + ".x", "expected a number");
                ob.x = obstacles[o]["x"].get<float>();
            }
            piece.obstacles.push_back(ob);
        }
        const auto& anchors = r.list(p, "anchors", where);
        for (std::size_t a = 0; a < anchors.size(); ++a) {
            const std::string w = where + ".anchors[" + std::to_string(a) + "]";
            LevelAnchor an;
            an.segment = r.integer(anchors[a], "segment", w, 0, last, std::nullopt);
            const auto& t = anchors[a].contains("type") ? anchors[a]["type"] : json();
            if (t == "Type_1")
                an.type = PlatformType::Type_1;
            else if (t == "Type_2")
                an.type = PlatformType::Type_2;
            else
                r.fail(w + ".type", "expected \"Type_1\" or \"Type_2\", found " + t.dump());
            piece.anchors.push_back(an);
        }
        layout.pieces.push_back(std::move(piece));
    }
    return layout;
}

}  // namespace zavtik
