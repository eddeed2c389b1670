# The two set-up commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test bench screenshots sanitize install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) $(GENERATOR); fi

build: configure
	cmake --build $(BUILD_DIR)

run: build
	scripts/run-app $(BUILD_DIR)

screenshots: build
	scripts/screenshots $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $$(nproc)

bench: build
	cmake --build $(BUILD_DIR) --target bench

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR)
