# Thin wrapper over CMake: `make run` starts vorande02, `make test` runs every test.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Warnings are errors in CI.
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVORANDE_WERROR=$(if $(CI),ON,OFF)
# The build's own makes say nothing of the directories they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all run run10 capture-rapport test test-simple test-sanitizers bench install deb paquets-run paquets-test paquets-bench paquets-deb configure clean help

all: paquets-run configure ## build the programs and the tests
	cmake --build $(BUILD) -j $(JOBS)

run: paquets-run configure ## build and start vorande02, the grid edition
	cmake --build $(BUILD) -j $(JOBS) --target vorande02
	@# The program's normal end is status 1 (Shift-F10).
	./$(BUILD)/bin/vorande02 || test $$? -eq 1

run10: paquets-run configure ## build and start vorande10, the circle edition
	cmake --build $(BUILD) -j $(JOBS) --target vorande10
	./$(BUILD)/bin/vorande10 || test $$? -eq 1

test: test-simple test-sanitizers ## build and run every test, plain and with the sanitizers

test-simple: paquets-test configure ## every test, plain build
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Exit status 86 for a report, which status 1 (the programs' normal end)
# could not tell apart.
SANITIZERS_ENV = ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

test-sanitizers: paquets-test ## every test, built with AddressSanitizer and UndefinedBehaviorSanitizer
	@cmake -S . -B $(BUILD)-san $(CMAKE_FLAGS) -DVORANDE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-san -j $(JOBS)
	cd $(BUILD)-san && $(SANITIZERS_ENV) ctest --output-on-failure -j $(JOBS)

bench: paquets-bench ## build and run the benchmarks (Release)
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVORANDE_TESTS=OFF -DVORANDE_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS)
	cmake --build $(BUILD)-bench --target bench

# The README's picture of the report's HTML page, as headless Chromium shows it.
capture-rapport: paquets-test configure ## write docs/images/page_rapport.png, the report's HTML page in a browser
	cmake --build $(BUILD) -j $(JOBS) --target vorande-rapport ecrit_releve_grille ecrit_releve_cercles
	@mkdir -p docs/images
	python3 tests/e2e/rapport_chromium.py $(CURDIR)/$(BUILD)/bin/vorande-rapport $(CURDIR)/$(BUILD)/bin/ecrit_releve_grille \
	  $(CURDIR)/$(BUILD)/bin/ecrit_releve_cercles --capture $(CURDIR)/docs/images/page_rapport.png

# PREFIX=/usr/local by default; DESTDIR stages the files elsewhere.
install: all ## build, then install the programs and their man pages under PREFIX
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: paquets-deb all ## build the Debian package (CPack) into build/paquet
	cd $(BUILD) && cpack -G DEB

paquets-run paquets-test paquets-bench paquets-deb: paquets-%:
	@sh .ci/paquets.sh $*

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

clean: ## remove the build directories
	rm -rf $(BUILD) $(BUILD)-san $(BUILD)-bench

help: ## list the targets
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  %-16s %s\n", $$1, $$2 }' $(MAKEFILE_LIST)
