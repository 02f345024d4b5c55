# Entry points: `make run` builds and runs the default build, `make test` runs every test,
# `make check` the normal suite alone (`AREA=folder`: the tests of one folder).
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
WIN_BUILD  ?= build-windows
TSAN_BUILD ?= build-tsan
# The tests that run threads: the preview server with its file watcher and
# event streams, a folder of scenarios on several cores and the output folder
# its threads share, the language server.
TSAN_TESTS ?= (^|/)(PreviewServer|PreviewServerTest|PreviewCommand|PreviewRebuilds|PreviewExchange|PreviewBuild|FileWatcherTest|StopSignals|FolderCli|FolderMode|SharedOutputFolder|LspServerTest)[.]|^lsp_neovim$$
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: setup setup-test setup-windows configure build build-all run test check check-run sanitize \
  sanitize-build sanitize-run tsan tsan-build tsan-run bench fuzz docs clean windows windows-build \
  windows-test windows-test-build windows-test-run

setup:
	@bash scripts/setup

setup-test:
	@bash scripts/setup test

# Each build folder is configured when it is new or its options change
# (scripts/configure); a build runs CMake again by itself when a CMakeLists.txt changes.
configure: setup
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release

# `make run` builds only the program it runs; the tests and benchmarks are
# built by `make test`.
build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target scenario_builder

build-all: setup-test
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSB_REQUIRE_TESTS=ON
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/scenario_builder; status=$$?; \
	echo "Files written in $(abspath $(BUILD)) (exit status $$status)"; exit $$status

# Every test, once as built and once under AddressSanitizer and UBSan; the
# tests that run threads once more under ThreadSanitizer; the Windows program's
# suite, cross-built and run under Wine. Each step is timed (scripts/test_steps).
test:
	@bash scripts/test_steps "build=build-all" "suite=check-run" \
	  "sanitizer build=sanitize-build" "sanitizer suite=sanitize-run" \
	  "ThreadSanitizer build=tsan-build" "ThreadSanitizer suite=tsan-run" \
	  "Windows build=windows-test-build" "Wine suite=windows-test-run"

# The developers' loop: the normal suite alone, from a warm build in seconds;
# `make check AREA=compiler` builds and runs only the tests of one folder
# (each test carries its folder as a CTest label: `ctest -L compiler`).
AREA ?=
check:
ifeq ($(AREA),)
	@$(MAKE) --no-print-directory build-all
	@$(MAKE) --no-print-directory check-run
else
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSB_REQUIRE_TESTS=ON
	@cmake --build $(BUILD) -j $(JOBS) --target tests_$(AREA) large_scenario_files
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^$(AREA)$$'
endif

check-run:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

setup-windows:
	@bash scripts/setup windows

# The Windows program, cross-compiled with mingw-w64: one static .exe.
windows-build: setup-windows
	@bash scripts/configure $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSB_BENCH=OFF -DSB_REQUIRE_TESTS=ON
	@cmake --build $(WIN_BUILD) -j $(JOBS) --target scenario_builder

# scenario_builder-VERSION-win64.zip: the .exe, the README, docs/ and the licence.
windows: windows-build
	@cd $(WIN_BUILD) && cpack -G ZIP >/dev/null
	@ls $(WIN_BUILD)/scenario_builder-*-win64.zip

# The Windows tests, cross-built and run under Wine (scripts/wine-tests),
# among them the default build's six files checked against Linux's sha256 list.
windows-test: windows-test-build
	@$(MAKE) --no-print-directory windows-test-run

windows-test-build: setup-test
	@bash scripts/configure $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSB_BENCH=OFF -DSB_REQUIRE_TESTS=ON
	@cmake --build $(WIN_BUILD) -j $(JOBS) --target scenario_builder scenario_tests

windows-test-run:
	@bash scripts/wine-tests $(WIN_BUILD) --output-on-failure -j $(JOBS)

sanitize: sanitize-build
	@$(MAKE) --no-print-directory sanitize-run

sanitize-build: setup-test
	@bash scripts/configure $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSB_SANITIZE=ON -DSB_BENCH=OFF -DSB_REQUIRE_TESTS=ON
	@cmake --build $(SAN_BUILD) -j $(JOBS)

sanitize-run:
	@cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the threaded tests: the rest run no thread for ThreadSanitizer to watch,
# and only the test programs that hold them are built.
tsan: tsan-build
	@$(MAKE) --no-print-directory tsan-run

tsan-build: setup-test
	@bash scripts/configure $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSB_TSAN=ON -DSB_BENCH=OFF -DSB_REQUIRE_TESTS=ON
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target scenario_tests

tsan-run:
	@cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 $(TSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench: build-all
	@$(BUILD)/bench/scenario_bench
	@bash bench/process_cost.sh $(BUILD)/scenario_builder
	@bash bench/speed_ratios.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS on a working corpus in the build folder,
# seeded from fuzz/corpus and the kept crash inputs of fuzz/regressions.
# Fails when a target finds a crash; its input lands in $(FUZZ_BUILD)/artifacts.
# The fuzz build compiles every file on its own, which also shows that each
# includes what it uses.
fuzz: setup-test
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSB_FUZZ=ON -DSB_UNITY_BUILD=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@failed=""; \
	for exe in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -f "$$exe" ] && [ -x "$$exe" ] || continue; \
	  t=$$(basename "$$exe"); corpus=$(FUZZ_BUILD)/corpus/$$t; artifacts=$(FUZZ_BUILD)/artifacts/$$t/; \
	  mkdir -p "$$corpus" "$$artifacts"; \
	  for seeds in fuzz/corpus/$$t fuzz/regressions/$$t; do \
	    if [ -d "$$seeds" ]; then find "$$seeds" -maxdepth 1 -type f -exec cp {} "$$corpus/" \; ; fi; \
	  done; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  if "$$exe" "$$corpus" -dict=fuzz/keywords.dict -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	      -rss_limit_mb=4096 -artifact_prefix="$$artifacts" >$(FUZZ_BUILD)/$$t.log 2>&1; then \
	    grep -E '^Done [0-9]+ runs' $(FUZZ_BUILD)/$$t.log || true; \
	  else \
	    tail -n 40 $(FUZZ_BUILD)/$$t.log; failed="$$failed $$t"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: crash found by$$failed (inputs in $(FUZZ_BUILD)/artifacts)"; exit 1; fi

# The picture of the embedded scenario that the README shows, drawn by the
# program itself from the files its own build writes.
docs: build
	@tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && \
	$(BUILD)/scenario_builder sources --out "$$tmp" >/dev/null && \
	$(BUILD)/scenario_builder compile "$$tmp/Firenze_Bologna_linea.txt" "$$tmp/Firenze_Bologna_1536-.txt" \
	  --out "$$tmp" >/dev/null && \
	$(BUILD)/scenario_builder plot Firenze_Bologna 1536 --dir "$$tmp" >/dev/null && \
	mkdir -p docs/images && cp "$$tmp/Firenze_Bologna_1536.svg" docs/images/firenze_bologna.svg && \
	echo "docs: wrote docs/images/firenze_bologna.svg"

clean:
	@rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
