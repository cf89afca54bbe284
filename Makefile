# Nimbrel: `make run` builds and starts the app, `make test` runs every test. Both install
# what they need first (scripts/install-deps).

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ARGS ?=

.PHONY: deps build run test test-unit test-page test-fuzz fuzz bench soundbank-report format clean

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

test: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && SDL_AUDIODRIVER=dummy ctest --output-on-failure --timeout 900 -j $(JOBS)
	$(MAKE) --no-print-directory test-fuzz
	@if [ -f tests/e2e/package.json ]; then $(MAKE) --no-print-directory test-page; fi

# Every fuzz target for a bounded time (FUZZ_SECONDS each); any finding fails the run.
FUZZ_SECONDS ?= 30
test-fuzz: deps
	JOBS=$(JOBS) scripts/run-fuzzers $(FUZZ_SECONDS)

# The same, longer: ten minutes per target unless FUZZ_SECONDS says otherwise.
fuzz: deps
	JOBS=$(JOBS) scripts/run-fuzzers $(if $(filter command line,$(origin FUZZ_SECONDS)),$(FUZZ_SECONDS),600)

test-page:
	cd tests/e2e && NIMBREL_BIN=$(CURDIR)/$(TEST_DIR)/bin/nimbrel node --test

bench: build
	@for b in $(RELEASE_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# A table of measurements and a spectrogram per recording of the generated bank.
soundbank-report: build
	tools/soundbank/report.sh $(RELEASE_DIR)/bin $(RELEASE_DIR)/resources $(RELEASE_DIR)/soundbank-report

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
