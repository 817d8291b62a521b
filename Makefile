# Thin wrapper around CMake.  `make test` installs what the build needs
# (on Debian or Ubuntu, when it can), builds and runs every test.
#   make test            plain build in build/
#   make test SAN=1      AddressSanitizer + UndefinedBehaviorSanitizer in build-san/
#   make test FORTIFY=1  -D_FORTIFY_SOURCE=3 -O2 in build-fortify/
#   make demo            runs nutrscan on the bundled database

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo runs in a scratch copy of the bundled database, so the meal and
# alias files it writes stay out of the source tree.
DEMO = $(BUILD)/demo-db
NUTRSCAN = $(abspath $(BUILD))/nutrscan/nutrscan
demo: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target nutrscan tabulix
	@rm -rf $(DEMO) && mkdir -p $(DEMO)
	@cp data/db/ah8-*.dat $(DEMO)/
	@cd $(DEMO) && $(abspath $(BUILD))/tabulix/tabulix
	@echo '$$ nutrscan butter'
	@cd $(DEMO) && $(NUTRSCAN) '^butter, salted$$'
	@echo
	@echo '$$ nutrscan -R "^butter, salted$$" 14'
	@cd $(DEMO) && $(NUTRSCAN) -R '^butter, salted$$' 14
	@echo
	@echo '$$ nutrscan -m "^egg, whole, raw, fresh$$" -1'
	@cd $(DEMO) && $(NUTRSCAN) -m '^egg, whole, raw, fresh$$' -1 >/dev/null
	@echo '$$ nutrscan -m "^bread, whole-wheat, commercially prepared$$" -1'
	@cd $(DEMO) && $(NUTRSCAN) -m '^bread, whole-wheat, commercially prepared$$' -1 >/dev/null
	@echo '$$ COLUMNS=100 nutrscan -R -m'
	@cd $(DEMO) && COLUMNS=100 $(NUTRSCAN) -R -m

# Rebuilds the bundled database from the USDA tables beside the project.
db: build
	sh nutrimport/regenerate-db.sh $(BUILD)/nutrimport/nutrimport

install: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target nutrscan tabulix nutrimport
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

clean:
	rm -rf build build-san build-fortify

# Whole-run figures of the programs beside grep -c and wc -l, from a
# Release build of the programs in build-bench/ (see bench/README.md).
BENCH_RUNS ?= 31
BENCH_BUILD = build-bench

.PHONY: bench
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/whole_run.sh $(BENCH_BUILD) $(BENCH_RUNS)
