# SPDX-License-Identifier: MIT
# The two set-up commands of the README: `make run` and `make test`. Only they,
# the sanitizer runs and `make deps` install Debian packages; building,
# installing and packaging change nothing outside the build and install trees.
BUILD_DIR ?= build
# Looked up when a recipe runs, after install-deps may have brought ninja.
GENERATOR = $$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test bench screenshots sanitize sanitize-tsan sanitize-asan \
	install package clean

all: build

deps:
	@scripts/install-deps

configure:
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) $(GENERATOR); fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $$(nproc)

run: deps
	$(MAKE) build
	scripts/run-app $(BUILD_DIR)

screenshots: build
	scripts/screenshots $(BUILD_DIR)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $$(nproc)

bench: build
	cmake --build $(BUILD_DIR) --target bench

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, and
# under ThreadSanitizer, each in a build directory of its own.
sanitize: sanitize-asan sanitize-tsan

sanitize-asan: deps
	tests/sanitizers/run asan

sanitize-tsan: deps
	tests/sanitizers/run tsan

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# A Debian package of an install into /usr, in a build folder of its own,
# checked with lintian, desktop-file-validate and appstreamcli where present.
PACKAGE_DIR ?= build-package
package:
	cmake -S . -B $(PACKAGE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
	cmake --build $(PACKAGE_DIR) --parallel $$(nproc)
	cd $(PACKAGE_DIR) && cpack
	scripts/check-package $(PACKAGE_DIR)/tapesmith_*.deb

clean:
	rm -rf $(BUILD_DIR) build-tsan build-asan $(PACKAGE_DIR)
