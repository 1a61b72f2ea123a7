# Thin wrapper over CMake: `make run` starts vorande02, `make test` runs every test.
BUILD ?= build
# With debug symbols: the Debian package puts them apart, an install strips them.
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Warnings are errors in CI.
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVORANDE_WERROR=$(if $(CI),ON,OFF)
# The survey folder `make run` and `make run10` start the programs in
# (installation/lance.sh); empty: ~/releves-vorande.
RELEVES ?=
export RELEVES
PROGRAMMES = vorande02 vorande10 vorande-rapport
# The build's own makes say nothing of the directories they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all programmes run run10 capture-rapport etats-crash-long test test-simple test-sanitizers bench install droits-install deb paquets-run paquets-test paquets-bench paquets-deb navigateur configure clean help

all: programmes ## build the three programs

# The tests are built by `make test` only: running and installing need
# neither them nor their packages. documentation: the compressed man pages.
programmes: paquets-run configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMMES) documentation

run: programmes ## build the programs, start vorande02 (grid edition) in the survey folder
	@sh installation/lance.sh $(BUILD)/bin/vorande02

run10: programmes ## build the programs, start vorande10 (circle edition) in the survey folder
	@sh installation/lance.sh $(BUILD)/bin/vorande10

# Both halves run, whichever fails first: then the status is a failure.
test: ## build and run every test, plain and with the sanitizers
	@echec=0; $(MAKE) test-simple || echec=1; $(MAKE) test-sanitizers || echec=1; exit $$echec

test-simple: paquets-test navigateur ## every test, plain build
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVORANDE_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && { ctest --output-on-failure -j $(JOBS); s=$$?; $(SAUTES); exit $$s; }

# What each skipped test said: the package that would run it.
SAUTES = grep -h '^SKIPPED ' Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true

# Exit status 86 for a report, which status 1 (the programs' normal end)
# could not tell apart.
SANITIZERS_ENV = ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

test-sanitizers: paquets-test navigateur ## every test, built with AddressSanitizer and UndefinedBehaviorSanitizer
	@cmake -S . -B $(BUILD)-san $(CMAKE_FLAGS) -DVORANDE_TESTS=ON -DVORANDE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-san -j $(JOBS)
	@cd $(BUILD)-san && { $(SANITIZERS_ENV) ctest --output-on-failure -j $(JOBS); s=$$?; $(SAUTES); exit $$s; }

bench: paquets-bench ## build and run the benchmarks (Release)
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVORANDE_TESTS=OFF -DVORANDE_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS)
	cmake --build $(BUILD)-bench --target bench

# The README's picture of the report's HTML page, as headless Chromium shows
# it; the page's test writes it, from the test build's survey writers.
capture-rapport: paquets-test ## write rapport/page_rapport.png, the report's HTML page in a browser
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVORANDE_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vorande-rapport ecrit_releve_grille ecrit_releve_cercles
	python3 tests/e2e/rapport_chromium.py $(CURDIR)/$(BUILD)/bin/vorande-rapport $(CURDIR)/$(BUILD)/bin/ecrit_releve_grille \
	  $(CURDIR)/$(BUILD)/bin/ecrit_releve_cercles --capture $(CURDIR)/rapport/page_rapport.png

# The crash-state test of `make test` on the grid's largest table: many more
# writes, many more states.
etats-crash-long: paquets-test ## every state a crash can leave from a save of the largest table
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVORANDE_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target etats_crash_grille etats_crash_cercles vorande-rapport
	python3 tests/etats_crash.py $(BUILD)/bin/etats_crash_grille $(BUILD)/bin/etats_crash_cercles \
	  $(BUILD)/bin/vorande-rapport --long

# PREFIX=/usr/local by default; DESTDIR stages the files elsewhere. The
# folders are checked before anything is built: CMake would otherwise stop
# half-way with "Permission denied".
install: droits-install programmes ## build, then install the programs and their man pages under PREFIX
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Each folder the install writes, or the nearest one that exists above it.
droits-install:
	@for d in "$(DESTDIR)$(PREFIX)/bin" "$(DESTDIR)$(PREFIX)/share/man/man1"; do \
	  while [ ! -e "$$d" ]; do d=$$(dirname "$$d"); done; \
	  if [ ! -w "$$d" ] || [ ! -d "$$d" ]; then \
	    echo "Cannot write $$d: install as root (make && sudo make install), or choose another PREFIX (make install PREFIX=$$HOME/.local)" >&2; \
	    exit 1; \
	  fi; \
	done

deb: paquets-deb programmes ## build the Debian package (CPack) into build/paquet
	cd $(BUILD) && cpack -G DEB

paquets-run paquets-test paquets-bench paquets-deb: paquets-%:
	@sh .ci/paquets.sh $*

# axe-core for the report page's browser test, from the npm registry (npm
# comes with the machine's Node.js) at the version its lock file pins,
# installed again only when that file changes. Without it the test skips
# its accessibility check, except in CI, where both fail.
NAVIGATEUR = tests/e2e/navigateur
navigateur: $(NAVIGATEUR)/node_modules/.package-lock.json ## install the pinned axe-core the page's browser test uses

$(NAVIGATEUR)/node_modules/.package-lock.json: $(NAVIGATEUR)/package-lock.json
	@# Its cache and logs in the build folder: nothing written in the home.
	@npm ci --prefix $(NAVIGATEUR) --cache $(CURDIR)/$(BUILD)/npm --no-update-notifier --no-audit --no-fund \
	  --loglevel=error && touch $@ || \
	  { [ -z "$(CI)" ] && echo "axe-core not installed (npm ci --prefix $(NAVIGATEUR)): the page's accessibility check will be skipped"; }

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

clean: ## remove the build directories
	rm -rf $(BUILD) $(BUILD)-san $(BUILD)-bench

help: ## list the targets and the variables
	@echo "Targets:"
	@awk -F ':.*## ' '/^[a-z0-9-]+:.*## / { printf "  %-16s %s\n", $$1, $$2 }' $(MAKEFILE_LIST)
	@echo "Variables (make TARGET VARIABLE=value):"
	@echo "  RELEVES=DIR      run, run10: the survey folder the program starts in (default ~/releves-vorande)"
	@echo "  PREFIX=DIR       install: where the programs and man pages go (default /usr/local)"
	@echo "  DESTDIR=DIR      install: stage the files under DIR, as packagers do"
	@echo "  JOBS=N           compile jobs at once (default: one per processor)"
	@echo "  BUILD=DIR        the build folder (default build; the tests also use DIR-san, benchmarks DIR-bench)"
	@echo "  BUILD_TYPE=TYPE  CMake build type (default RelWithDebInfo)"
