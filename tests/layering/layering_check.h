#pragma once
// Reads a source tree and its CMakeLists.txt and reports where the module graph is not a
// true layering: an include of a module the including module does not link, a link to a
// module that nothing includes, or includes that go round in a cycle. A module is a folder
// of src/ (each folder of src/engine/ is one of its own), declared with zv_module().
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace layering {

struct IncludeSite {
    std::string file;  // relative to the tree
    int line = 0;
};

struct Module {
    std::string name;  // as in CMake, without the zv_ prefix
    std::string dir;   // below src/
    std::set<std::string> links;
    std::map<std::string, IncludeSite> includes;  // module -> first include of it
};

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::map<std::string, Module> readModules(const std::filesystem::path& root) {
    std::map<std::string, Module> mods;
    const std::string cmake = readAll(root / "CMakeLists.txt");
    std::string noComments;
    for (std::istringstream in(cmake); !in.eof();) {
        std::string line;
        std::getline(in, line);
        noComments += line.substr(0, line.find('#')) + "\n";
    }
    static const std::regex call(R"(zv_module\s*\(([^)]*)\))");
    for (auto it = std::sregex_iterator(noComments.begin(), noComments.end(), call); it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[1].str());
        Module m;
        words >> m.name >> m.dir;
        std::string w, section;
        while (words >> w) {
            if (w == "DEPS" || w == "TEST_DEPS") section = w;
            else if (section == "DEPS" && w.rfind("zv_", 0) == 0) m.links.insert(w.substr(3));
        }
        mods[m.name] = m;
    }
    return mods;
}

// The module a path below src/ belongs to, or "" when it is none of them.
inline std::string moduleOf(const std::map<std::string, Module>& mods, const std::string& path) {
    std::string best;
    std::size_t bestLen = 0;
    for (const auto& [name, m] : mods) {
        const std::string prefix = m.dir + "/";
        if (path.rfind(prefix, 0) == 0 && prefix.size() > bestLen) {
            best = name;
            bestLen = prefix.size();
        }
    }
    return best;
}

inline std::vector<std::string> check(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    auto mods = readModules(root);
    if (mods.empty()) return {"CMakeLists.txt: no zv_module() found"};
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root / "src"))
        if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // A folder that is no library (the binary's main()) still takes part in the cycle check under
    // its own name; it links every module, so only its cycles count.
    std::set<std::string> binaries;
    for (const auto& p : files) {
        const std::string rel = fs::relative(p, root / "src").generic_string();
        if (moduleOf(mods, rel).empty() && rel.find('/') != std::string::npos) {
            const std::string dir = rel.substr(0, rel.find('/'));
            if (binaries.insert(dir).second) mods[dir] = Module{dir, dir, {}, {}};
        }
    }
    for (const auto& p : files) {
        const std::string rel = fs::relative(p, root / "src").generic_string();
        const std::string from = moduleOf(mods, rel);
        if (from.empty()) continue;  // a source straight in src/
        std::istringstream in(readAll(p));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string to = moduleOf(mods, m[1].str());
            if (to.empty() || to == from) continue;
            const std::string site = "src/" + rel + ":" + std::to_string(n);
            if (!binaries.count(from) && !mods[from].links.count(to))
                faults.push_back(site + ": includes " + m[1].str() + " but module " + from + " does not link " + to);
            mods[from].includes.emplace(to, IncludeSite{"src/" + rel, n});
        }
    }
    for (const auto& [name, m] : mods)
        for (const auto& l : m.links)
            if (mods.count(l) && !m.includes.count(l))
                faults.push_back("CMakeLists.txt: module " + name + " links " + l + " but includes nothing of it");
    // Cycles in the include graph, each reported once with the include that closes it.
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        state[v] = 1;
        path.push_back(v);
        for (const auto& [to, site] : mods[v].includes) {
            if (state[to] == 1) {
                std::string ring;
                for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) ring += *it + " -> ";
                faults.push_back(site.file + ":" + std::to_string(site.line) + ": include cycle " + ring + to);
            } else if (state[to] == 0) {
                visit(to);
            }
        }
        path.pop_back();
        state[v] = 2;
    };
    for (const auto& [name, m] : mods)
        if (state[name] == 0) visit(name);
    return faults;
}

}  // namespace layering
