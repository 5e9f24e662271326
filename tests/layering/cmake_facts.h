#pragma once
// What CMakeLists.txt says about the layers: each zv_module() (its folder, the modules it links,
// the modules its tests link besides), and each executable (the files it is built from, the
// modules it links). Read from the file's commands, not by running CMake.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace layering {

struct Module {
    std::string name;  // as in CMake, without the zv_ prefix
    std::string dir;   // below src/, and below tests/ for its tests
    std::set<std::string> links;      // DEPS that are modules
    std::set<std::string> testLinks;  // TEST_DEPS that are modules
};

// Where an executable's sources are: a folder and a file name that may hold '*'.
struct SourcePattern {
    std::string dir;  // relative to the tree
    std::string name;
    bool recursive = false;
};

struct Executable {
    std::string name;
    std::vector<SourcePattern> sources;
    std::set<std::string> links;  // modules
};

struct CMakeFacts {
    std::map<std::string, Module> modules;
    std::map<std::string, Executable> executables;
};

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Command {
    std::string name;
    std::vector<std::string> words;
};

// The file's commands in order, comments dropped; the body of a function() is left out, since
// it speaks of its parameters, not of the tree.
inline std::vector<Command> commandsOf(const std::string& text) {
    std::string noComments;
    for (std::istringstream in(text); !in.eof();) {
        std::string line;
        std::getline(in, line);
        noComments += line.substr(0, line.find('#')) + "\n";
    }
    static const std::regex call(R"(([A-Za-z_]\w*)\s*\(([^)]*)\))");
    std::vector<Command> out;
    int inFunction = 0;
    for (auto it = std::sregex_iterator(noComments.begin(), noComments.end(), call); it != std::sregex_iterator(); ++it) {
        Command c{(*it)[1].str(), {}};
        std::istringstream words((*it)[2].str());
        for (std::string w; words >> w;) c.words.push_back(w);
        if (c.name == "function") ++inFunction;
        else if (c.name == "endfunction") --inFunction;
        else if (inFunction == 0) out.push_back(c);
    }
    return out;
}

inline SourcePattern sourcePattern(std::string path, bool recursive) {
    static const std::string top = "${CMAKE_SOURCE_DIR}/";
    if (path.rfind(top, 0) == 0) path = path.substr(top.size());
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path, recursive};
    return {path.substr(0, slash), path.substr(slash + 1), recursive};
}

inline CMakeFacts readCMake(const std::filesystem::path& root) {
    CMakeFacts facts;
    std::map<std::string, std::vector<SourcePattern>> globs;  // variable -> what it globs
    std::vector<std::string> loops;                           // foreach variables, "" when not over ZV_MODULES
    std::set<std::string> linksEveryModule;
    for (const Command& c : commandsOf(readAll(root / "CMakeLists.txt"))) {
        const auto& w = c.words;
        if (c.name == "zv_module" && w.size() >= 2) {
            Module m{w[0], w[1], {}, {}};
            std::string section;
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "DEPS" || w[i] == "TEST_DEPS") section = w[i];
                else if (w[i].rfind("zv_", 0) == 0) (section == "DEPS" ? m.links : m.testLinks).insert(w[i].substr(3));
            }
            facts.modules[m.name] = m;
        } else if (c.name == "file" && w.size() >= 3 && (w[0] == "GLOB" || w[0] == "GLOB_RECURSE")) {
            for (std::size_t i = 2; i < w.size(); ++i)
                if (w[i] != "CONFIGURE_DEPENDS") globs[w[1]].push_back(sourcePattern(w[i], w[0] == "GLOB_RECURSE"));
        } else if (c.name == "foreach" && !w.empty()) {
            loops.push_back(w.size() == 2 && w[1] == "${ZV_MODULES}" ? w[0] : "");
        } else if (c.name == "endforeach" && !loops.empty()) {
            loops.pop_back();
        } else if (c.name == "add_executable" && !w.empty()) {
            Executable& e = facts.executables[w[0]];
            e.name = w[0];
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i].size() > 3 && w[i].rfind("${", 0) == 0 && w[i].back() == '}') {
                    const auto& g = globs[w[i].substr(2, w[i].size() - 3)];
                    e.sources.insert(e.sources.end(), g.begin(), g.end());
                } else if (w[i] != "WIN32" && w[i] != "EXCLUDE_FROM_ALL") {
                    e.sources.push_back(sourcePattern(w[i], false));
                }
            }
        } else if (c.name == "target_link_libraries" && !w.empty() && facts.executables.count(w[0])) {
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i].rfind("zv_", 0) == 0) facts.executables[w[0]].links.insert(w[i].substr(3));
                for (const auto& v : loops)
                    if (!v.empty() && w[i] == "${" + v + "}") linksEveryModule.insert(w[0]);
            }
        }
    }
    for (const auto& e : linksEveryModule)
        for (const auto& [name, m] : facts.modules) facts.executables[e].links.insert(name);
    return facts;
}

// Whether a file (relative to the tree) is one of the pattern's.
inline bool matches(const SourcePattern& p, const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash);
    const std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (dir != p.dir && !(p.recursive && dir.rfind(p.dir + "/", 0) == 0)) return false;
    // '*' matches any run of characters.
    std::size_t f = 0, pi = 0, star = std::string::npos, mark = 0;
    while (f < name.size()) {
        if (pi < p.name.size() && p.name[pi] == '*') star = pi++, mark = f;
        else if (pi < p.name.size() && p.name[pi] == name[f]) ++pi, ++f;
        else if (star != std::string::npos) pi = star + 1, f = ++mark;
        else return false;
    }
    while (pi < p.name.size() && p.name[pi] == '*') ++pi;
    return pi == p.name.size();
}

}  // namespace layering
