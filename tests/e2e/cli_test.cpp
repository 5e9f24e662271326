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

namespace {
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
protected:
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
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    fs::path dir_;
};

TEST_F(Cli, DumpPrintsOneJsonLineWithTheTitle) {
    auto script = write("s.txt", "# after the second frame\n1 dump\n");
    Result r = run("--headless --frames 3 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::string> dumps;
    for (auto& l : r.lines())
        if (l.rfind("DUMP ", 0) == 0) dumps.push_back(l.substr(5));
    ASSERT_EQ(dumps.size(), 1u) << r.out;
    auto j = nlohmann::json::parse(dumps[0]);
    EXPECT_EQ(j["frame"], 1);
    bool found = false;
    for (auto& o : j["objects"]) {
        std::string path = o["path"];
        if (path.size() >= 12 && path.compare(path.size() - 12, 12, "Canvas/title") == 0) {
            found = true;
            EXPECT_EQ(o["text"], "Zavtik");
            EXPECT_EQ(o["activeInHierarchy"], true);
        }
    }
    EXPECT_TRUE(found) << dumps[0];
    // Every other line is a log line.
    for (auto& l : r.lines())
        EXPECT_TRUE(l.rfind("DUMP ", 0) == 0 || l.rfind("INFO ", 0) == 0 || l.rfind("ERROR ", 0) == 0) << l;
}

TEST_F(Cli, BadScriptLineExitsWithTwoAndNamesTheLine) {
    auto script = write("bad.txt", "1 dump\n\n3 tap 10 10\n");
    Result r = run("--headless --frames 5 --script '" + script.string() + "'");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script " + script.string() + ":3: unknown command 'tap'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("DUMP"), std::string::npos);  // nothing ran
}

TEST_F(Cli, BadOptionsExitWithTwoAndShowUsage) {
    for (const char* args : {"--bogus", "--frames", "--headless --fps 0 --frames 2", "--headless"}) {
        Result r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("Usage: zavtik"), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_NE(run("--bogus").err.find("unknown option '--bogus'"), std::string::npos);
    Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--screenshot FILE"), std::string::npos);
}

TEST_F(Cli, QuitLineEndsAHeadlessRunAndLogFileKeepsEverything) {
    auto script = write("q.txt", "2 click NoSuchButton\n4 quit\n4 dump\n9 dump\n");
    fs::path log = dir_ / "run.log";
    Result r = run("--headless --seed 7 --script '" + script.string() + "' --log '" + log.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("ERROR click: no active button named NoSuchButton"), std::string::npos) << r.out;
    std::string text = slurp(log);
    EXPECT_NE(text.find("ERROR click: no active button named NoSuchButton\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDUMP {\"frame\":4,"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"frame\":9"), std::string::npos) << text;
}

TEST_F(Cli, ScreenshotsOfHeadlessAndWindowedRuns) {
    for (const char* mode : {"--headless ", ""}) {
        fs::path png = dir_ / "shot.png";
        fs::remove(png);
        Result r = run(std::string(mode) + "--frames 3 --screenshot '" + png.string() + "'");
        ASSERT_EQ(r.code, 0) << mode << r.out << r.err;
        std::string bytes = slurp(png);
        ASSERT_GE(bytes.size(), 8u) << mode << r.out;
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << mode;
    }
}

}  // namespace
