# Two entry points: `make play` and `make test`. Everything else is plumbing.
# `make test-release` and `make test-sanitize` build and test in their own build directories
# (Release, and Debug under AddressSanitizer + UndefinedBehaviorSanitizer); CI runs all three.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
RELEASE_DIR ?= build-release
DEBUG_DIR ?= build-debug
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 300

SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# Mesa closes its software GL driver (llvmpipe) when the GL display goes away, so at exit
# LeakSanitizer could only call the driver's blocks "<unknown module>". The sanitizer build links
# the driver into every executable, under its own soname through a link in the build directory,
# which keeps it loaded to the end: its blocks stay reachable or at least carry its name
# (tests/sanitizers/lsan.supp).
GL_DRIVER ?= $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so))
GL_DRIVER_DIR = $(CURDIR)/$(SANITIZE_DIR)/gl-driver
GL_DRIVER_SONAME = $(shell objdump -p $(GL_DRIVER) 2>/dev/null | awk '/SONAME/ {print $$2}')
GL_DRIVER_LINK = $(if $(GL_DRIVER),-Wl$(comma)-rpath$(comma)$(GL_DRIVER_DIR) \
  -Wl$(comma)--push-state$(comma)--no-as-needed$(comma)$(GL_DRIVER)$(comma)--pop-state)
comma := ,
# Debug (-O0, asserts on): it builds about 40 % faster than -O1 and the suite is quick either way;
# Release and RelWithDebInfo cover the optimised code.
SANITIZE_CMAKE = -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS) $(GL_DRIVER_LINK)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)"
# Any report fails its process (ASan and LSan exit non-zero; UBSan, not recoverable, ends it).
# ASan and LSan reports also go to files under $(SANITIZE_DIR)/sanitizer-reports, and the run fails
# if any is there, so a report from a child process (the game run by the end-to-end tests) fails it
# whatever that test checks. (UBSan linked beside ASan ignores log_path and writes to stderr.)
# The software driver is forced so that it is the one linked above, whatever GPU the machine has.
SANITIZE_REPORTS = $(CURDIR)/$(SANITIZE_DIR)/sanitizer-reports
SANITIZE_ENV = LIBGL_ALWAYS_SOFTWARE=1 \
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:log_path=$(SANITIZE_REPORTS)/asan \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

.PHONY: deps configure build play test test-release test-debug test-sanitize test-tsan bench clean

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
	cd $(BUILD_DIR) && $(CTEST)

# Release: every target with -O3 -DNDEBUG, then the whole suite.
test-release: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(RELEASE_DIR) && $(CTEST)

# Debug without sanitizers; not part of CI (the sanitizer build is a Debug build too).
test-debug: deps
	cmake -S . -B $(DEBUG_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(DEBUG_DIR) -j $(JOBS)
	cd $(DEBUG_DIR) && $(CTEST)

# AddressSanitizer (with LeakSanitizer) + UndefinedBehaviorSanitizer, Debug.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) $(SANITIZE_CMAKE)
	$(if $(GL_DRIVER_SONAME),mkdir -p $(GL_DRIVER_DIR) && ln -sfn $(GL_DRIVER) $(GL_DRIVER_DIR)/$(GL_DRIVER_SONAME))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) $(CTEST); rc=$$?; \
	  if [ -n "$$(ls -A $(SANITIZE_REPORTS))" ]; then \
	    for f in $(SANITIZE_REPORTS)/*; do echo "--- $$f"; cat "$$f"; done; \
	    echo "Sanitizer reports: $$(ls $(SANITIZE_REPORTS) | wc -l) (in $(SANITIZE_REPORTS))"; exit 1; \
	  fi; exit $$rc

# ThreadSanitizer over the tests whose worlds run service threads side by side (two game
# worlds in one process, the sandbox ad networks, the remote settings client and server).
# Any report fails the run.
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer -O1 -g
TSAN_MODULES := devtools services remote ads
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(addprefix test_,$(TSAN_MODULES)) zavtik_config_server
	cd $(TSAN_DIR) && suites=$$(for m in $(TSAN_MODULES); do ./test_$$m --gtest_list_tests; done | \
	  sed -n 's/^\([A-Za-z0-9_/]*\)\.$$/\1/p' | sort -u | paste -sd'|') && \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(CTEST) -R "^($$suites)\."

bench: build
	./$(BUILD_DIR)/zavtik_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(DEBUG_DIR) $(SANITIZE_DIR) $(TSAN_DIR)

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
