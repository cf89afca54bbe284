# Nimbrel: `make run` builds and starts the app, `make test` runs every test. Both install
# what they need first (scripts/install-deps).

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ARGS ?=

PREFIX ?= $(HOME)/.local

.PHONY: deps build run test test-build test-unit test-page test-fuzz fuzz soak bench soundbank-report format format-check clean install uninstall

deps:
	@scripts/install-deps

$(RELEASE_DIR)/CMakeCache.txt:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=ON

build: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	$(RELEASE_DIR)/bin/nimbrel run $(ARGS)

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_WERROR=ON

# Everything: the formatting, the C++ tests (CTest), the fuzz targets briefly, then the page tests
# in a real browser; ends with a table of each stage's time (scripts/timed-stages).
CTEST_RUN := cd $(TEST_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)
test:
	@scripts/timed-stages \
	  "dependencies" "$(MAKE) --no-print-directory deps" \
	  "format check" "$(MAKE) --no-print-directory format-check" \
	  "build" "$(MAKE) --no-print-directory test-build" \
	  "CTest" "$(CTEST_RUN)" \
	  "fuzz build" "JOBS=$(JOBS) scripts/run-fuzzers build" \
	  "fuzzers" "JOBS=$(JOBS) scripts/run-fuzzers $(FUZZ_SECONDS)" \
	  "page tests" "if [ -f tests/e2e/package.json ]; then $(MAKE) --no-print-directory test-page; fi"

# The sanitized build of the app and its tests.
test-build: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)

# The C++ tests only. (Each test gets SDL's dummy audio driver from CMake, tests/CMakeLists.txt.)
test-unit: test-build
	$(CTEST_RUN)

# The soak of the C++ tests at its full length: a night of eight simulated hours (CTest runs one).
SOAK_HOURS ?= 8
soak: test-build
	NIMBREL_SOAK_HOURS=$(SOAK_HOURS) $(TEST_DIR)/bin/test_app --gtest_filter='SoakTest.*'

# The app, its resources and page, a launcher entry with its icon and a systemd user unit
# (not enabled) under PREFIX; `make uninstall` removes exactly what this put.
install: build
	cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

uninstall:
	scripts/uninstall $(RELEASE_DIR)

# Every fuzz target for a bounded time (FUZZ_SECONDS each), after replaying its seed corpus; any
# finding fails the run.
FUZZ_SECONDS ?= 10
test-fuzz: deps
	JOBS=$(JOBS) scripts/run-fuzzers $(FUZZ_SECONDS)

# The same, longer: ten minutes per target unless FUZZ_SECONDS says otherwise.
fuzz: deps
	JOBS=$(JOBS) scripts/run-fuzzers $(if $(filter command line,$(origin FUZZ_SECONDS)),$(FUZZ_SECONDS),600)

# Measurements go under the build directory, never into the source tree. The test files run side
# by side, each starting its own apps (on free ports, with their own data folders) and browsers;
# those that hold the page's drawing to the app's clock within milliseconds run alone afterwards,
# as a busy machine would delay them.
PAGE_JOBS ?= $(JOBS)
PAGE_TESTS_ALONE := page.test.js
test-page:
	@cd tests/e2e && export NIMBREL_BIN=$(CURDIR)/$(TEST_DIR)/bin/nimbrel NIMBREL_RESULTS=$(CURDIR)/$(TEST_DIR)/page-test-results; \
	  status=0; \
	  node --test --test-concurrency=$(PAGE_JOBS) $(filter-out $(PAGE_TESTS_ALONE),$(notdir $(wildcard tests/e2e/*.test.js))) || status=1; \
	  node --test $(PAGE_TESTS_ALONE) || status=1; \
	  exit $$status

# Each benchmark prints its figures and goals and fails when it misses one; every benchmark runs,
# and the target fails if any failed.
bench: build
	@failed=""; for b in $(RELEASE_DIR)/bin/bench_*; do \
	  [ -x "$$b" ] || continue; "$$b" || failed="$$failed $$(basename $$b)"; \
	done; \
	NIMBREL_RESULTS=$(CURDIR)/$(RELEASE_DIR)/bench-results node bench/app-cpu-with-page.mjs $(RELEASE_DIR)/bin/nimbrel \
	  || failed="$$failed app-cpu-with-page"; \
	node bench/app-cpu-out-of-descriptors.mjs $(RELEASE_DIR)/bin/nimbrel || failed="$$failed app-cpu-out-of-descriptors"; \
	if [ -n "$$failed" ]; then echo "bench: missed goals in:$$failed"; exit 1; fi

# A table of measurements and a spectrogram per recording of the generated bank.
soundbank-report: build
	tools/soundbank/report.sh $(RELEASE_DIR)/bin $(RELEASE_DIR)/resources $(RELEASE_DIR)/soundbank-report

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming the places, when a C++ file is not as `make format` leaves it (CI runs it).
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
