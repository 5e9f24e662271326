# Two entry points: `make play` and `make test`. Everything else is plumbing.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: deps configure build play test bench clean

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD_DIR)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the game binary alone (no tests, no benchmarks), then opens the window.
play: deps configure
	cmake --build $(BUILD_DIR) --target zavtik -j $(JOBS)
	./$(BUILD_DIR)/zavtik $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	./$(BUILD_DIR)/zavtik_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD_DIR)

# ---- The browser build (WebAssembly, WebGL 2): docs/PERFORMANCE.md and web/README.md.
WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8700
WEB_JOBS ?= 4
export NODE_PATH ?= /usr/share/nodejs

.PHONY: web web-serve web-test

web:
	@bash scripts/web-deps.sh
	@test -f $(WEB_BUILD_DIR)/CMakeCache.txt || emcmake cmake -S . -B $(WEB_BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WEB_BUILD_DIR) -j $(WEB_JOBS)

web-serve: web
	node web/serve.mjs --root $(WEB_BUILD_DIR) --port $(WEB_PORT)

web-test: web
	node web/test_page.mjs --root $(WEB_BUILD_DIR)
