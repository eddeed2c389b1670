# SPDX-License-Identifier: MIT
# The two set-up commands of the README: `make run` and `make test`. Only they,
# the sanitizer runs, `make deps` and `make package-deps` install Debian
# packages; building, installing and packaging change nothing outside the
# build and install trees. JOBS=N caps the build's and the tests' jobs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Looked up when a recipe runs, after install-deps may have brought ninja.
GENERATOR = $$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps package-deps configure build run test bench screenshots sanitize sanitize-tsan \
	sanitize-asan install package clean

all: build

deps:
	@scripts/install-deps

# What `make package` needs besides: dpkg-dev, debhelper, lintian and the
# checkers, and the Build-Depends of debian/control.
package-deps:
	@scripts/install-deps package

configure:
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) $(GENERATOR); fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: deps
	$(MAKE) build
	scripts/run-app $(BUILD_DIR)

screenshots: build
	scripts/screenshots $(BUILD_DIR)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) --target bench

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, and
# under ThreadSanitizer, each in a build directory of its own.
sanitize: sanitize-asan sanitize-tsan

sanitize-asan: deps
	JOBS=$(JOBS) tests/sanitizers/run asan

sanitize-tsan: deps
	JOBS=$(JOBS) tests/sanitizers/run tsan

# The product alone, without the tests (and so without GTest), in a build
# folder of its own, installed into PREFIX (/usr/local unless given) under
# DESTDIR when that is set.
INSTALL_BUILD_DIR ?= build-install
install:
	@if [ ! -f $(INSTALL_BUILD_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(INSTALL_BUILD_DIR) $(GENERATOR) -DBUILD_TESTING=OFF; fi
	cmake --build $(INSTALL_BUILD_DIR) --parallel $(JOBS)
	cmake --install $(INSTALL_BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian source and binary packages, built by dpkg-buildpackage from a
# copy of the tree in PACKAGE_DIR and checked (scripts/build-package).
PACKAGE_DIR ?= build-package
package:
	JOBS=$(JOBS) scripts/build-package $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) build-tsan build-asan $(INSTALL_BUILD_DIR) $(PACKAGE_DIR)
