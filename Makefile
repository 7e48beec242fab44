# make run   installs what is missing, builds, and starts the browser
# make test  installs what is missing, builds, and runs every test
# make test-asan  the same tests under AddressSanitizer and UBSan
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-asan bench clean format

all: build

deps:
	@tools/install-deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset default

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build --preset default -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting Ravelo under xvfb-run (nothing will be visible)."; \
	  tools/run-env.sh xvfb-run -a $(BUILD_DIR)/ravelo $(ARGS); \
	else \
	  tools/run-env.sh $(BUILD_DIR)/ravelo $(ARGS); \
	fi

test: build
	QT_QPA_PLATFORM=offscreen tools/run-env.sh ctest --preset default -j $(JOBS)

# The same tests built with AddressSanitizer and UBSan (engine-internal reports are suppressed,
# see tools/asan/).
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	QT_QPA_PLATFORM=offscreen tools/run-env.sh ctest --preset asan -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp')

clean:
	rm -rf $(BUILD_DIR)
