# Thin wrapper around CMake.  `make test` installs what the build needs
# (on Debian or Ubuntu, when it can), builds and runs every test.
#   make test            plain build in build/
#   make test SAN=1      AddressSanitizer + UndefinedBehaviorSanitizer in build-san/
#   make test FORTIFY=1  -D_FORTIFY_SOURCE=3 -O2 in build-fortify/
#   make demo            shows nutrdb and nutrscan on the bundled database

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SAN ?= 0
FORTIFY ?= 0

ifeq ($(SAN),1)
BUILD ?= build-san
CMAKE_FLAGS += -DNUTR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(FORTIFY),1)
BUILD ?= build-fortify
CMAKE_FLAGS += -DNUTR_FORTIFY=ON -DCMAKE_BUILD_TYPE=Release
else
BUILD ?= build
endif

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build test demo install db clean

all: build

deps:
	@sh .ci/deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The test libraries are needed here only; configuring again finds them
# in a build directory made before they were installed.
test: $(BUILD)/CMakeCache.txt
	@sh .ci/deps test
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo runs in a scratch copy of the bundled database, so the diary,
# meal and alias files it writes stay out of the source tree.  Each step
# says what it shows; the build's own messages stay out of the way.
DEMO = $(BUILD)/demo-db
NUTRSCAN = $(abspath $(BUILD))/nutrscan/nutrscan
NUTRDB_DEMO = NUTRDB=$(abspath $(DEMO)) XDG_CONFIG_HOME=$(abspath $(BUILD))/demo-config \
	$(abspath $(BUILD))/nutrdb/nutrdb
demo: $(BUILD)/CMakeCache.txt
	@echo "Building nutrdb, nutrscan and tabulix in $(BUILD)/ ..."
	@cmake --build $(BUILD) -j $(JOBS) --target nutrdb nutrscan tabulix >$(BUILD)/demo-build.log 2>&1 || \
	    { cat $(BUILD)/demo-build.log; exit 1; }
	@rm -rf $(DEMO) $(BUILD)/demo-config
	@echo
	@echo "# A database of your own (here a scratch one in $(DEMO)):"
	@echo '$$ nutrdb init'
	@$(NUTRDB_DEMO) init $(abspath $(DEMO))
	@echo
	@echo "# Find foods by words, in any order; the likely one comes first:"
	@echo '$$ nutrdb find --limit 5 chicken breast'
	@COLUMNS=100 $(NUTRDB_DEMO) find --limit 5 chicken breast
	@echo
	@echo "# Any portion of a food, by its USDA number: every nutrient against the FDA Daily Values:"
	@echo '$$ nutrdb show 1123 2 large | sed -n 1,20p'
	@COLUMNS=100 $(NUTRDB_DEMO) show 1123 2 large | sed -n 1,20p
	@echo
	@echo "# A food diary in the store, with the day's totals:"
	@echo '$$ nutrdb log add --meal breakfast 1123 2 large'
	@$(NUTRDB_DEMO) log add --meal breakfast 1123 2 large
	@echo '$$ nutrdb log add --meal breakfast "butter, salted" 1 pat'
	@$(NUTRDB_DEMO) log add --meal breakfast "butter, salted" 1 pat
	@echo '$$ nutrdb log | sed -n 1,12p'
	@COLUMNS=100 $(NUTRDB_DEMO) log | sed -n 1,12p
	@echo
	@echo "# The same as data for other programs:"
	@echo '$$ nutrdb find --format csv --limit 3 apple raw'
	@$(NUTRDB_DEMO) find --format csv --limit 3 apple raw
	@echo
	@echo "# Who you are gives your targets, with upper limits, for show and log:"
	@echo '$$ nutrdb me --sex female --age 35 --weight 62 --height 168 --activity active | sed -n 1,12p'
	@COLUMNS=100 $(NUTRDB_DEMO) me --sex female --age 35 --weight 62 --height 168 --activity active | sed -n 1,12p
	@echo
	@echo "# The foods richest in a nutrient, and what today's diary falls short of:"
	@echo '$$ nutrdb rank iron --per 100kcal --limit 5'
	@COLUMNS=100 $(NUTRDB_DEMO) rank iron --per 100kcal --limit 5
	@echo '$$ nutrdb gaps | sed -n 1,12p'
	@COLUMNS=100 $(NUTRDB_DEMO) gaps | sed -n 1,12p
	@echo
	@echo "# nutrscan, the classic interface, on the same database:"
	@echo '$$ nutrdb run nutrscan -R "^butter, salted$$" 14 | sed -n 1,12p'
	@$(NUTRDB_DEMO) run nutrscan -R '^butter, salted$$' 14 | sed -n 1,12p

# Rebuilds the bundled database from the USDA tables beside the project.
db: build
	sh nutrimport/regenerate-db.sh $(BUILD)/nutrimport/nutrimport

install: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target nutrscan tabulix nutrimport nutrdb
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

clean:
	rm -rf build build-san build-fortify

# Fuzzing: builds every libFuzzer target of fuzz/ with clang in build-fuzz/
# and runs each for FUZZ_TIME seconds on a scratch copy of its seeds,
# fuzz/corpus/<target without _fuzz>/.  A crash, a hang or a failed check
# fails the run and leaves the input in build-fuzz/fuzz-run/<target>/crashes/
# (see fuzz/README.md).
FUZZ_TIME ?= 60
FUZZ_BUILD = build-fuzz
FUZZ_RUN = $(abspath $(FUZZ_BUILD))/fuzz-run

.PHONY: fuzz
fuzz:
	@command -v clang++ >/dev/null 2>&1 || \
	    { echo "make fuzz needs clang (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DNUTR_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@status=0; \
	for target in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	    name=$$(basename $$target); work=$(FUZZ_RUN)/$$name; seeds=fuzz/corpus/$${name%_fuzz}; \
	    rm -rf $$work && mkdir -p $$work/corpus $$work/crashes; \
	    if [ -d $$seeds ]; then cp -R $$seeds/. $$work/corpus/; fi; \
	    echo "fuzz: $$name, $(FUZZ_TIME) s"; \
	    if ! $$target -max_total_time=$(FUZZ_TIME) -timeout=10 -close_fd_mask=3 \
	            -artifact_prefix=$$work/crashes/ $$work/corpus >$$work/log 2>&1; then \
	        tail -n 60 $$work/log; \
	        echo "fuzz: $$name FAILED: $$work/log, input in $$work/crashes/" >&2; \
	        status=1; \
	    fi; \
	done; \
	exit $$status

# Whole-run figures of the programs beside grep -c and wc -l, from a
# Release build of the programs in build-bench/ (see bench/README.md).
BENCH_RUNS ?= 31
BENCH_BUILD = build-bench

.PHONY: bench
bench:
	@sh .ci/deps bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/whole_run.sh $(BENCH_BUILD) $(BENCH_RUNS)
	bash bench/plan_bench.sh $(BENCH_BUILD)

# The matcher beside regexec and std::regex (needs libbenchmark-dev).
.PHONY: bench-regex
bench-regex:
	@sh .ci/deps bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target regex_bench
	$(BENCH_BUILD)/bench/regex_bench --benchmark_min_time=0.2
