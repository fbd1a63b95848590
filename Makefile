# The two commands a developer needs: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24"

.PHONY: run test deps build asan-test fuzz bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Opens the development bundle; "noupdate" so that a machine without the
# update server goes straight on.
run: build
	$(BUILD)/VorkantaVux.app/Contents/MacOS/VorkantaVux noupdate

# Every test, under a virtual display, ending on CTest's summary.
test: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The unit tests again, built with AddressSanitizer and UBSan.
asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -DVUX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L unit

# Each fuzzer for a bounded time on its corpus in tests/fuzz/corpus.
fuzz: deps
	bash scripts/run-fuzz.sh $(FUZZ_SECONDS)

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
