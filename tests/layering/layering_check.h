#pragma once
// Reads a source tree and its CMakeLists.txt and reports where the includes break the layering.
// Every include of src/, tests/, bench/ and tools/ is read: "..." and <...> ones that name a
// project folder, and relative ones, resolved as the compiler would (a "..." include first next
// to the including file, then in the include folders: tests/ for the tests, then src/).
// - A module (a folder of src/, each folder of src/engine/ one of its own) includes only the
//   modules it links, links only modules it includes, and no includes go round in a cycle; the
//   binary's folder of src/ takes part in the cycle check under its own name.
// - The tests of a module use that module, what it links (all the way down), tests/support and
//   their TEST_DEPS, and each TEST_DEPS is included. What tests/support includes counts as
//   included by the tests that include it.
// - Any other file (bench/, tools/, tests/e2e/, the binary's folder) uses what the executables
//   built from it link, all the way down.
// - An include with ".." in it never ends outside the including file's own folder (its module,
//   its tests' folder, its executable's folder).
// - Every file is built by some module or executable, so that something says what it may use.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmake_facts.h"

namespace layering {

// Who a file belongs to, and so what it may include.
struct Owner {
    enum Kind { kModule, kBinary, kTests, kSupport, kExecutable } kind;
    std::string layer;   // its own layer: a module, a folder of src/ (the binary's), or its folder
    std::string folder;  // relative to the tree: where its includes with ".." must stay
    std::string fault;   // how a fault names it: "module shell does not link", ...
    std::set<std::string> mayUse;  // layers
};

struct Include {
    int line = 0;
    std::string written;
    std::string resolved;  // relative to the tree
    std::string layer;     // "" when it belongs to no layer (a file straight in src/)
};

inline std::string firstPart(const std::string& p) { return p.substr(0, p.find('/')); }
inline std::string folderOf(const std::string& p) {
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash);
}
inline bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The module a path below src/ (or below tests/, for its tests) belongs to, or "" when none.
inline std::string moduleOf(const std::map<std::string, Module>& mods, const std::string& path) {
    std::string best;
    std::size_t bestLen = 0;
    for (const auto& [name, m] : mods) {
        const std::string prefix = m.dir + "/";
        if (startsWith(path, prefix) && prefix.size() > bestLen) best = name, bestLen = prefix.size();
    }
    return best;
}

// The layer a file of the tree belongs to: a module (its sources or its tests), a folder
// straight below src/, or else the file's folder ("bench", "tests/support", ...).
inline std::string layerOf(const std::map<std::string, Module>& mods, const std::string& file) {
    if (startsWith(file, "..")) return "";
    for (const std::string top : {"src/", "tests/"}) {
        if (!startsWith(file, top) || startsWith(file, "tests/support/")) continue;
        const std::string below = file.substr(top.size());
        if (const std::string m = moduleOf(mods, below); !m.empty()) return m;
        if (top == "src/") return below.find('/') == std::string::npos ? "" : firstPart(below);
    }
    return folderOf(file);
}

inline std::set<std::string> closureOf(const std::map<std::string, Module>& mods, const std::set<std::string>& start) {
    std::set<std::string> seen;
    std::function<void(const std::string&)> add = [&](const std::string& m) {
        if (!seen.insert(m).second || !mods.count(m)) return;
        for (const auto& l : mods.at(m).links) add(l);
    };
    for (const auto& m : start) add(m);
    return seen;
}

inline std::optional<Owner> ownerOf(const CMakeFacts& facts, const std::string& file) {
    const auto& mods = facts.modules;
    const std::string layer = layerOf(mods, file);
    if (startsWith(file, "tests/support/")) return Owner{Owner::kSupport, layer, "tests/support", "", {}};
    if (mods.count(layer)) {
        const Module& m = mods.at(layer);
        if (startsWith(file, "src/"))
            return Owner{Owner::kModule, layer, "src/" + m.dir, "module " + layer + " does not link", m.links};
        std::set<std::string> uses = closureOf(mods, {layer});
        for (const auto& l : closureOf(mods, m.testLinks)) uses.insert(l);
        uses.insert("tests/support");
        return Owner{Owner::kTests, layer, "tests/" + m.dir, "the tests of " + layer + " may not use", uses};
    }
    // The executables built from this file or, for a header, from a source beside it.
    const std::string ext = std::filesystem::path(file).extension().string();
    const bool header = ext == ".h" || ext == ".hpp";
    std::string names;
    std::optional<std::set<std::string>> uses;
    for (const auto& [name, e] : facts.executables) {
        const bool built = std::any_of(e.sources.begin(), e.sources.end(), [&](const SourcePattern& p) {
            return matches(p, file) || (header && p.dir == folderOf(file));
        });
        if (!built) continue;
        names += (names.empty() ? "" : "/") + name;
        std::set<std::string> mine = closureOf(mods, e.links), both;
        if (!uses) uses = mine;
        std::set_intersection(uses->begin(), uses->end(), mine.begin(), mine.end(), std::inserter(both, both.end()));
        *uses = both;
    }
    if (!uses) return std::nullopt;
    const bool binary = startsWith(file, "src/");
    return Owner{binary ? Owner::kBinary : Owner::kExecutable, layer, binary ? "src/" + layer : folderOf(file),
                 "target " + names + " does not link", *uses};
}

// Where an include leads, relative to the tree, or nothing when it names no file of the project.
inline std::optional<std::string> resolve(const std::filesystem::path& root, const std::map<std::string, std::set<std::string>>& tops,
                                          const std::string& file, const std::string& written, bool quoted) {
    namespace fs = std::filesystem;
    const auto under = [&](const std::string& base) { return (fs::path(base) / written).lexically_normal().generic_string(); };
    const std::string first = firstPart(written);
    if (quoted && (first == "." || first == ".." || fs::is_regular_file(root / folderOf(file) / written)))
        return under(folderOf(file));
    std::vector<std::string> roots{"src"};
    if (startsWith(file, "tests/")) roots.insert(roots.begin(), "tests");
    for (const auto& r : roots)
        if (fs::is_regular_file(root / r / written)) return under(r);
    for (const auto& r : roots)
        if (tops.at(r).count(first)) return under(r);  // a file not written yet, of a project folder
    return std::nullopt;
}

// The project's files to read, and the folders straight below src/ and tests/ (the project
// folders an include may name).
struct SourceTree {
    std::vector<std::string> files;  // relative to the tree, sorted
    std::map<std::string, std::set<std::string>> tops;
};

inline SourceTree readTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    SourceTree t;
    for (const std::string top : {"src", "tests", "bench", "tools"}) {
        t.tops[top];
        if (!fs::is_directory(root / top)) continue;
        for (const auto& e : fs::directory_iterator(root / top))
            if (e.is_directory()) t.tops[top].insert(e.path().filename().string());
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc"))
                t.files.push_back(fs::relative(e.path(), root).generic_string());
        }
    }
    std::sort(t.files.begin(), t.files.end());
    return t;
}

// Each file's includes of the project, in order.
inline std::map<std::string, std::vector<Include>> readIncludes(const std::filesystem::path& root, const SourceTree& tree,
                                                                const std::map<std::string, Module>& mods) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::map<std::string, std::vector<Include>> out;
    for (const auto& f : tree.files) {
        std::istringstream in(readAll(root / f));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const bool quoted = m[1].str() == "\"";
            const std::string first = firstPart(m[2].str());
            if (!quoted && !tree.tops.at("src").count(first) && !(startsWith(f, "tests/") && tree.tops.at("tests").count(first)))
                continue;  // a system or library header
            if (auto to = resolve(root, tree.tops, f, m[2].str(), quoted)) out[f].push_back(Include{n, m[2].str(), *to, layerOf(mods, *to)});
        }
    }
    return out;
}

using Uses = std::map<std::string, std::map<std::string, std::string>>;  // layer -> layer it includes -> first site

// Cycles among the folders of src/, each reported once with the include that closes it.
inline void findCycles(const std::set<std::string>& nodes, Uses& uses, const std::function<void(const std::string&)>& fault) {
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        state[v] = 1;
        path.push_back(v);
        for (const auto& [to, site] : uses[v]) {
            if (!nodes.count(to)) continue;
            if (state[to] == 1) {
                std::string ring;
                for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) ring += *it + " -> ";
                fault(site + ": include cycle " + ring + to);
            } else if (state[to] == 0) {
                visit(to);
            }
        }
        path.pop_back();
        state[v] = 2;
    };
    for (const auto& n : nodes)
        if (state[n] == 0) visit(n);
}

inline std::vector<std::string> check(const std::filesystem::path& root) {
    const CMakeFacts facts = readCMake(root);
    const auto& mods = facts.modules;
    if (mods.empty()) return {"CMakeLists.txt: no zv_module() found"};
    const SourceTree tree = readTree(root);
    auto includes = readIncludes(root, tree, mods);
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& s) {
        if (std::find(faults.begin(), faults.end(), s) == faults.end()) faults.push_back(s);
    };
    Uses uses;
    std::set<std::string> nodes;  // the folders of src/, for the cycle check
    for (const auto& f : tree.files) {
        if (startsWith(f, "src/") && !layerOf(mods, f).empty()) nodes.insert(layerOf(mods, f));
        const auto owner = ownerOf(facts, f);
        if (!owner) {
            fault(f + ": no module or target in CMakeLists.txt builds it, so nothing says what it may include");
            continue;
        }
        for (const auto& inc : includes[f]) {
            const bool climbs = ("/" + inc.written + "/").find("/../") != std::string::npos;
            if (climbs && !startsWith(inc.resolved, owner->folder + "/"))
                fault(f + ":" + std::to_string(inc.line) + ": " + inc.written + " climbs out of " + owner->folder);
        }
        if (owner->kind == Owner::kSupport) continue;  // counted with the tests that include it
        // Checks one include against the owner, going on through the support headers it reaches.
        std::set<std::string> seen;
        std::function<void(const std::string&, const Include&, const std::string&)> use = [&](const std::string& from, const Include& inc,
                                                                                            const std::string& through) {
            const std::string site = from + ":" + std::to_string(inc.line);
            if (inc.layer == "tests/support" && owner->kind != Owner::kModule) {
                if (seen.insert(inc.resolved).second)
                    for (const auto& next : includes[inc.resolved]) use(inc.resolved, next, through.empty() ? site : through);
                return;
            }
            if (inc.layer.empty() || inc.layer == owner->layer) return;
            if (!owner->mayUse.count(inc.layer))
                fault(site + ": includes " + inc.written + " but " + owner->fault + " " + inc.layer +
                      (through.empty() ? "" : " (through " + through + ")"));
            uses[owner->kind == Owner::kTests ? "tests/" + owner->layer : owner->layer].emplace(inc.layer, site);
        };
        for (const auto& inc : includes[f]) use(f, inc, "");
    }
    for (const auto& [name, m] : mods) {
        for (const auto& l : m.links)
            if (mods.count(l) && !uses[name].count(l)) fault("CMakeLists.txt: module " + name + " links " + l + " but includes nothing of it");
        for (const auto& l : m.testLinks)
            if (mods.count(l) && !uses["tests/" + name].count(l))
                fault("CMakeLists.txt: the tests of " + name + " link " + l + " (TEST_DEPS) but include nothing of it");
    }
    findCycles(nodes, uses, fault);
    return faults;
}

}  // namespace layering
