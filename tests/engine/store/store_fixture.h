#pragma once
// A scratch folder for a settings store, removed after the test, and ways to look at and change
// the store's file behind its back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace test {

namespace fs = std::filesystem;

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zv_store_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file() const { return dir_ / "settings.db"; }
    static int errorCount(const engine::LogCapture& cap) {
        int n = 0;
        for (const auto& line : cap.lines()) n += line.level == engine::LogLevel::Error;
        return n;
    }
    // The files put aside as settings.db<kind><stamp> (their journals not counted).
    std::vector<fs::path> aside(const std::string& kind) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("settings.db" + kind, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
                out.push_back(e.path());
        }
        return out;
    }
    std::vector<fs::path> movedAside() const { return aside(".corrupt-"); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs SQL on the store's file through a connection of its own.
    void rawSql(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

protected:
    fs::path dir_;
};

}  // namespace test
