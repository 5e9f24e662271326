/*
 * Gives a test its own scratch directory and a way to run the game binary with its output
 * captured. run() builds a shell command, sends both output streams to files in that directory,
 * waits for the process to end and reads the files back into a Result. dumpsOf and objectAt then
 * turn the captured standard output into JSON and pick one object from it by the end of its path.
 */
#pragma once
// Runs the real game binary the way a test harness or a player would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {
namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out, err;
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

class Cli : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zavtik-e2e-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Result run(const std::string& args) {
        fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(ZAVTIK_BIN) + "' " + args +
                          " >'" + out.string() + "' 2>'" + err.string() + "'";
        int status = std::system(cmd.c_str());
        Result r;
        // system() returns a wait status, not the exit code, so it is unpacked here. -1 means the
        // shell did not exit normally.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    fs::path dir_;
};


// The JSON of every DUMP line, in order.
inline std::vector<nlohmann::json> dumpsOf(const Result& r) {
    std::vector<nlohmann::json> v;
    for (auto& l : r.lines())
        if (l.rfind("DUMP ", 0) == 0) v.push_back(nlohmann::json::parse(l.substr(5)));
    return v;
}

// The dumped object whose path ends with `suffix`; a null json when there is none.
inline nlohmann::json objectAt(const nlohmann::json& dump, const std::string& suffix) {
    for (auto& o : dump["objects"]) {
        std::string path = o["path"];
        // Plain text is compared, without regard to slashes: "Player" also matches a path ending
        // in "OtherPlayer". The first match wins.
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return o;
    }
    // Indexing this null by a key gives another null, so a comparison with an expected value
    // fails, while a conversion to bool or a number throws.
    return nullptr;
}

}  // namespace e2e
