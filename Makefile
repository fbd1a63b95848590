# The two commands a developer needs: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=
# -noreset: between two tests no client may be connected, and a server that
# resets then refuses the next test's first connection for a moment.
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24 -noreset"

.PHONY: run test deps build asan-test tsan-test fuzz bench clean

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

# The exit-flag watcher and the web view's dispatch from another thread,
# under ThreadSanitizer (the toolkit's own internals suppressed).
TSAN_TESTS = exit_flag_watcher_test webview_gtk_dispatch_test
tsan-test: deps
	cmake -S . -B $(TSAN_BUILD) -DVUX_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  $(XVFB) ctest --test-dir $(TSAN_BUILD) --output-on-failure -R "ExitFlagWatcher|WebviewDispatch"

# Each fuzzer for a bounded time on its corpus in tests/fuzz/corpus.
fuzz: deps
	bash scripts/run-fuzz.sh $(FUZZ_SECONDS)

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
