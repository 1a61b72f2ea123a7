# Thin wrapper over CMake: `make run` starts vorande02, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Warnings are errors in CI.
CMAKE_FLAGS ?= -DVORANDE_WERROR=$(if $(CI),ON,OFF)

.PHONY: run test bench configure clean

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vorande02
	@# The program's normal end is status 1 (Shift-F10).
	./$(BUILD)/bin/vorande02 || test $$? -eq 1

# The circle edition.
.PHONY: run10
run10: configure
	cmake --build $(BUILD) -j $(JOBS) --target vorande10
	./$(BUILD)/bin/vorande10 || test $$? -eq 1

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVORANDE_TESTS=OFF -DVORANDE_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS)
	cmake --build $(BUILD)-bench --target bench

clean:
	rm -rf $(BUILD) $(BUILD)-bench
