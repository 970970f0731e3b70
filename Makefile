# make run: set up, build and start the development host with the module.
# make test: set up, build and run every test.
# make test-asan: the same in a build of its own with AddressSanitizer, UBSan and LeakSanitizer.
# make test-qt6: make test with Qt 6, in build-qt6.
# make test-windows: the platform layer and the log library built for Windows (MinGW-w64), their suites run
#   under Wine, and a syntax-only pass of every product source for Windows.
# make lint: clang-tidy (.clang-tidy) over the tree's own sources in the build; any finding fails.
BUILD ?= build
JOBS ?= $(shell nproc)
# The Qt to build with: 5 or 6 (the CMake option COINNOTE_QT_VERSION).
QT ?= 5

.PHONY: deps build run test test-asan test-qt6 test-windows lint clean

deps:
	bash scripts/setup-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOINNOTE_QT_VERSION=$(QT)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/platform/devhost/livetool-devhost $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-qt6:
	$(MAKE) test QT=6 BUILD=build-qt6

# The module, the libraries and the tests are all built with the sanitizers (a module loaded by a sanitized
# test is sanitized too). Leaks inside Qt and system libraries are suppressed by lsan.supp; nothing else is.
# The fast unwinder keeps GUI tests near their normal speed; the fuzz replays are not timed and run with full
# stacks, which their one suppression (Qt's JSON parser) needs.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = QT_QPA_PLATFORM=offscreen \
	LSAN_OPTIONS=suppressions=$(CURDIR)/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTS = detect_leaks=1:abort_on_error=1:strict_init_order=1:detect_stack_use_after_return=1

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOINNOTE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_OPTS) \
		ctest --output-on-failure -j $(JOBS) -E '^fuzz_replay_'
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_OPTS):fast_unwind_on_malloc=0 \
		ctest --output-on-failure -j $(JOBS) -R '^fuzz_replay_'

# Debian has no Qt for Windows: what needs none is built for Windows for real and its suites run under Wine
# (a fresh prefix each time, tests/windows/under-wine.sh); every product source then goes through the cross
# compiler with -fsyntax-only against Qt's Linux headers, with its options from the Linux build.
WIN_BUILD ?= build-windows

test-windows: build
	cmake -S tests/windows -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	cmake --build $(WIN_BUILD) -j $(JOBS)
	bash tests/windows/under-wine.sh $(WIN_BUILD)
	JOBS=$(JOBS) python3 tests/windows/syntax-pass.py $(BUILD) $(WIN_BUILD)

# The tracked .cpp files the build compiles (so not moc/uic output, which lives in the build folder), each in a
# clang-tidy of its own, $(JOBS) at a time; the headers come with them through .clang-tidy's HeaderFilterRegex.
# clang-tidy exits non-zero on any finding (WarningsAsErrors), and xargs then does too.
lint: build
	sed -n 's|^ *"file": "$(CURDIR)/\(.*\)",*$$|\1|p' $(BUILD)/compile_commands.json | sort -u >$(BUILD)/lint-files
	git ls-files '*.cpp' | sort | comm -12 - $(BUILD)/lint-files \
		| xargs -r -P $(JOBS) -n 1 clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD)
