# The two commands of the quick start are `make run` and `make test`; the rest is for builders.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-sanitize clean docs run-dos bench-dos bench cpu-usage soak \
        web serve-web bench-web

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/cube

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The unit tests again, with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCUBE_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target unit_tests
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L unit

# The README's pictures: one whole period of the motion (256 frames) from fixed start angles, in
# the monitor's 4:3 shape, and the credits screen that follows it; and a copy of the web page.
docs: build
	@mkdir -p docs
	./$(BUILD)/cube-capture --angles 40,20,10 --frames 256 --scale 2 --aspect \
	  --gif docs/cube.gif --text-png docs/credits.png
	rm -rf docs/web && mkdir docs/web && cp $(BUILD)/web/index.html $(BUILD)/web/cube.js $(BUILD)/web/cube.wasm docs/web/
	chmod 644 docs/web/*

# The web page (build/web: index.html, cube.js, cube.wasm), and a static server for it here.
WEB_PORT ?= 8000
web: build
	@cmake --build $(BUILD) --target web
# Its size, time to the first frame, frame rate and CPU share in headless chromium.
bench-web: web
	node tests/web/measure.cjs $(BUILD)/web
serve-web: web
	@scripts/serve-web $(BUILD)/web $(WEB_PORT) | sed -u 's|^|Serving the demo at |; s|$$| (Ctrl-C stops)|'

# CUBE.COM in a DOSBox window; and its frame rate in DOSBox at several emulated CPU speeds.
run-dos: build
	dosbox $(BUILD)/dos/CUBE.COM -exit

bench-dos: build
	dos/bench-dosbox.sh $(BUILD)/dos

# The frame's cost against its floor; the demo's CPU share in a window, a terminal and DOSBox;
# a million frames on the virtual PC.
bench: build
	./$(BUILD)/cube-bench
cpu-usage: build
	scripts/cpu-usage $(BUILD)
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
