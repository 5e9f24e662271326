// The game's remote-configuration server for development:
//   zavtik_config_server [--port 8642] [--file data/remote_config_example.json]
// Answers POST /config on 127.0.0.1 with the file's JSON (checked against the game's keys on
// every request). Ctrl-C ends it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "services/remote_config_document.h"
#include "services/remote_config_server.h"

// Reads the options, proves the configuration file readable and valid, and only then hands its
// path and the port to the server. Bad arguments or a bad file exit with 2, a failed run with 1.
int main(int argc, char** argv) {
    int port = 8642;
    std::string file = ZV_SOURCE_DIR "/data/remote_config_example.json";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag given last, with no value after it, falls through to the usage message.
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long p = std::strtol(argv[++i], &end, 10);
            // "80x" leaves end at the x, an empty argument gives 0, and an overflowing number is
            // clamped to long's limits, so each is refused before the cast to int.
            if (!end || *end || p < 1 || p > 65535) {
                std::fprintf(stderr, "bad port: %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(p);
        } else if (arg == "--file" && i + 1 < argc) {
            file = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--file CONFIG.json]\n", argv[0]);
            return 2;
        }
    }
    engine::setLogToStdout(true);
    auto text = zavtik::readBoundedFile(file, zavtik::kConfigJsonLimits.maxBytes);
    if (!text) {
        engine::logError("Config server: cannot read " + file + " (or it is too large)");
        return 2;
    }
    if (auto read = zavtik::readConfigKeyByKey(*text); !read.values) {
        engine::logError("Config server: " + file + ": " + read.problem);
        return 2;
    } else {
        // Notes are logged but don't stop the start; only absent values do.
        for (const auto& note : read.notes) engine::logInfo("Config server: " + file + ": " + note);
    }
    // Takes the path, not the text checked above, which serves only this startup check.
    zavtik::RemoteConfigServer server(file);
    engine::logInfo("Config server: http://127.0.0.1:" + std::to_string(port) + "/config serving " + file);
    if (!server.run(port)) {
        engine::logError("Config server: cannot listen on 127.0.0.1:" + std::to_string(port));
        return 1;
    }
    return 0;
}
