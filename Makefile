# The two commands of the quick start are `make run` and `make test`; the rest is for builders.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# More settings for CMake, e.g. CMAKE_FLAGS=-DCUBE_WERROR=ON as CI has it.
CMAKE_FLAGS ?=
# `make install` puts the programs here and `make uninstall` takes them away (DESTDIR is honoured
# too).
PREFIX ?= /usr/local

.PHONY: all deps build run test test-sanitize check-groups check-format check-includes clean docs \
  run-dos bench-dos bench cpu-usage soak installed install uninstall package check-pristine icons \
  web serve-web bench-web

all: build

# Everything, the tests too, with every package that takes (scripts/install-deps).
deps:
	@scripts/install-deps test
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
build: deps
	@$(CONFIGURE) -DCUBE_BUILD_TESTS=ON
	@cmake --build $(BUILD) -j $(JOBS)

# `make run`, `make install` and `make package` take only the packages and build only the targets
# they need; a build folder they set up first has no tests, one set up for the tests keeps them.
# As root in someone else's build (`sudo make install` after their `make`) they build as its owner,
# so that nothing in it becomes root's (scripts/as-build-owner).
# $(call build_only,GOAL,TARGET): the packages of install-deps' GOAL, then TARGET alone.
PROGRAMS_ONLY = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCUBE_BUILD_TESTS=OFF)
AS_BUILD_OWNER = scripts/as-build-owner $(BUILD)
define build_only
	@scripts/install-deps $(1)
	@$(AS_BUILD_OWNER) $(CONFIGURE) $(PROGRAMS_ONLY)
	@$(AS_BUILD_OWNER) cmake --build $(BUILD) -j $(JOBS) --target $(2)
endef
run:
	$(call build_only,run,cube)
	./$(BUILD)/cube

# Ends with one line naming each test that did not run and why; in CI (CI=true) any such test
# fails the run.
TEST_RESULTS = $(abspath $(BUILD))/test-results.xml
test: build
	@rm -f $(TEST_RESULTS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --output-junit $(TEST_RESULTS); \
	  status=$$?; scripts/check-test-groups --not-run $(BUILD) && exit $$status

# The unit tests again, with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCUBE_SANITIZE=ON $(CMAKE_FLAGS)
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target unit_tests
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L unit

# After `make test`: every group of tests that CI expects was there and all of it ran;
# the C++ is laid out as .clang-format says; its includes go only down the layers.
check-groups:
	scripts/check-test-groups $(BUILD)
check-format:
	scripts/check-format
check-includes:
	scripts/check-includes

# The README's pictures: one whole period of the motion (256 frames) from fixed start angles, in
# the monitor's 4:3 shape, every frame (WebP) and every second one (GIF), and the credits screen
# that follows it; and a copy of the web page, with what it was made from (the web_published test
# holds the copy to the sources).
docs: build
	@mkdir -p docs
	./$(BUILD)/cube-capture --angles 40,20,10 --frames 256 --scale 2 --aspect \
	  --webp docs/cube.webp --gif docs/cube.gif --text-png docs/credits.png
	rm -rf docs/web && mkdir docs/web && cp $(addprefix $(BUILD)/web/,index.html cube.js cube.wasm cube-wasm.js) docs/web/
	chmod 644 docs/web/*
	scripts/web-sources $(BUILD) > docs/web-build.txt

# The web page (build/web: index.html, cube.js, cube.wasm; cube-wasm.js for the page opened from
# the file system), and a static server for it here.
WEB_PORT ?= 8000
web: build
	@cmake --build $(BUILD) --target web
# Its size as served, time to the first frame, frame rate and CPU share in headless chromium and
# firefox-esr.
bench-web: web
	node tests/web/measure.cjs $(BUILD)/web
serve-web: web
	@scripts/serve-web $(BUILD)/web $(WEB_PORT) | sed -u 's|^|Serving the demo at |; s|$$| (Ctrl-C stops)|'

# The desktop icons, drawn again from the demo's picture (they are kept in packaging/icons).
icons: build
	packaging/make-icons $(BUILD)

# CUBE.COM in a DOSBox window; and its frame rate in DOSBox at several emulated CPU speeds.
run-dos: build
	scripts/run-dos $(BUILD)/CUBE.COM

bench-dos: build
	bench/bench-dos.sh $(BUILD)/tests/dos

# The frame's cost against its floor; the demo's CPU share in a window, a terminal and DOSBox;
# a million frames on the virtual PC, its figures shown whether it passes or not.
bench: build
	./$(BUILD)/cube-bench
cpu-usage: build
	scripts/cpu-usage $(BUILD)
soak: build
	ctest --test-dir $(BUILD) --verbose -L soak

# The programs, their man pages, desktop entry, icons and documents under PREFIX, and away again
# (by the record the install keeps there, even after `make clean`); the same as a Debian package,
# build/cube_VERSION_ARCH.deb; and what a newcomer does, tried on pristine Debian releases (root
# and a package mirror; not part of `make test`).
# An empty PREFIX (make install PREFIX=) is a mistake, said before anything is built.
ifneq ($(filter install uninstall,$(MAKECMDGOALS)),)
ifeq ($(strip $(PREFIX)),)
$(error PREFIX is empty: name the folder, as in PREFIX=$$HOME/.local (the default is /usr/local))
endif
endif
installed:
	$(call build_only,install,installed)
install: installed
	@DESTDIR="$(DESTDIR)" packaging/install-tree install $(BUILD) "$(PREFIX)"
uninstall:
	@DESTDIR="$(DESTDIR)" packaging/install-tree uninstall $(BUILD) "$(PREFIX)"
package: installed
	$(AS_BUILD_OWNER) cpack -G DEB --config $(BUILD)/CPackConfig.cmake -B $(BUILD)
DIST ?= bookworm trixie forky
check-pristine:
	scripts/check-pristine --logs $(BUILD)/pristine $(DIST)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
