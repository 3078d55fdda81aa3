# Thin wrapper: every target installs what is missing, configures and builds first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DTORVANE_WERROR=ON
endif

.PHONY: all deps configure build run test bench bench-render bench-first-visit bench-web fuzz asan promo-demo art clean web web-serve

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset default $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-game

# The shell's tests open real windows: without a display they run under a private Xvfb. The
# browser tests (tests/web) play the page from `make web` in headless Chromium.
test: build web
	@if [ -z "$$DISPLAY" ] && command -v xvfb-run > /dev/null; then \
	  xvfb-run -a -s '-screen 0 1280x720x24' ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	else \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	fi

# The peer engine's project for BM_PeerShape's side-by-side timing and its grown shapes, one project
# a folder, for BM_GrownShape_* (each skipped when it is absent).
PEER_DIR ?= ../shared/peers/godot
SHAPES_DIR ?= ../shared/peers/godot-shapes

bench: deps
	@cmake --preset release > /dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)
	@for b in $(BUILD)/release/bench/bench_*; do $$b; done
	@bash scripts/bench-peer $(BUILD)/release/bench/bench_engine $(PEER_DIR) $(SHAPES_DIR) $(BUILD)/release/bench-peer.json
	@bash scripts/bench-autoplay $(BUILD)/release/torvane 5 $(BUILD)/release/bench-peer.json $(PEER_DIR)
	@if command -v xvfb-run > /dev/null; then \
	  cmake --build $(BUILD)/release --target bench_render_first_visit -j $(JOBS) > /dev/null && \
	  xvfb-run -a -s '-screen 0 1280x720x24' $(BUILD)/release/bench-render/bench_render_first_visit | grep '^ \|^bench'; \
	else echo "bench: no xvfb-run: the window's first-visit frames are not timed"; fi

# Fuzzes the cross-promotion descriptor parser, the scene loader and the model loader, each for FUZZ_SECONDS, with
# clang. New inputs, crashes and slow inputs land under $(BUILD)/fuzz, never in the checkout.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := parse_response scene_loader model_loader
fuzz: deps
	@cmake --preset fuzz > /dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$t $(BUILD)/fuzz/artifacts/$$t && \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s" && \
	  $(BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(BUILD)/fuzz/artifacts/$$t/ -print_final_stats=0 \
	    $(BUILD)/fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, window tests under Xvfb.
# Reports from third-party code are suppressed by the files in scripts/sanitizers, each with why.
# Mesa's software GL driver stays loaded for the whole run (see scripts/sanitizers/lsan.supp);
# the ASan runtime must come first in LD_PRELOAD.
SWRAST := $(wildcard /usr/lib/$(shell gcc -print-multiarch)/dri/swrast_dri.so)
SANITIZE_PRELOAD := $(if $(SWRAST),LD_PRELOAD="$(shell gcc -print-file-name=libasan.so) $(SWRAST)")
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1
asan: deps
	@cmake --preset asan > /dev/null
	@$(SANITIZE_ENV) cmake --build $(BUILD)/asan -j $(JOBS)  # test discovery runs the sanitized tests
	@if [ -z "$$DISPLAY" ] && command -v xvfb-run > /dev/null; then \
	  $(SANITIZE_ENV) xvfb-run -a -s '-screen 0 1280x720x24' env $(SANITIZE_PRELOAD) \
	    ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS); \
	else \
	  $(SANITIZE_ENV) $(SANITIZE_PRELOAD) ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS); \
	fi

# Serves the sample cross-promotion descriptor and icons on 127.0.0.1 and starts the game on them.
# The port is part of the sample descriptor's icon addresses; the requests it served (the
# analytics hits among them) are in $(BUILD)/promo-demo-http.log.
PROMO_PORT := 8765
promo-demo: build
	@python3 -m http.server $(PROMO_PORT) --bind 127.0.0.1 --directory assets/promo > $(BUILD)/promo-demo-http.log 2>&1 & \
	  server=$$!; trap 'kill $$server 2> /dev/null' EXIT INT TERM; sleep 1; \
	  bash scripts/run-game --config assets/promo/demo-config.json $(PROMO_ARGS)

bench-render: deps
	@cmake --preset release > /dev/null
	@cmake --build $(BUILD)/release --target bench_render -j $(JOBS)
	@xvfb-run -a -s '-screen 0 1280x720x24' $(BUILD)/release/bench-render/bench_render

# The window's first visit to every screen from the launch: each screen's longest frame against
# its median (make bench runs it too when xvfb-run is there).
bench-first-visit: deps
	@cmake --preset release > /dev/null
	@cmake --build $(BUILD)/release --target bench_render_first_visit -j $(JOBS)
	@xvfb-run -a -s '-screen 0 1280x720x24' $(BUILD)/release/bench-render/bench_render_first_visit

# Rebuilds every model under assets/models (and the rendered sprites) from its Blender script.
# Only the art needs Blender; the committed .glb files are what the game loads.
ART_SCRIPTS := $(sort $(filter-out tools/art/common.py tools/art/inspect_glb.py tools/art/place_models.py tools/art/level_previews.py tools/art/budget.py,$(wildcard tools/art/*.py)))
art:
	@bash scripts/install-art-deps
	@mkdir -p $(BUILD)
	@for s in $(ART_SCRIPTS); do \
	  echo "art: $$s"; \
	  blender -b --factory-startup --python-exit-code 1 --python $$s > $(BUILD)/art.log 2>&1 \
	    || { cat $(BUILD)/art.log; echo "art: $$s failed"; exit 1; }; \
	  grep '^ART ' $(BUILD)/art.log; \
	done
	@echo "art: tools/art/level_previews.py"
	@# One Blender per level: a long run of imports and renders in one process can crash it.
	@for l in 0 1 2 3 4 5 6 7 8 9; do \
	  blender -b --factory-startup --python-exit-code 1 --python tools/art/level_previews.py -- $$l > $(BUILD)/art.log 2>&1 \
	    || { cat $(BUILD)/art.log; echo "art: level preview $$l failed"; exit 1; }; \
	done
	@python3 tools/art/inspect_glb.py assets/models/*.glb | grep -v '^  '

# The game in a browser: build/web holds index.html and what it loads (see README, "Play in a browser").
web:
	@bash scripts/web/build

WEB_PORT ?= 8080
web-serve: web
	@python3 scripts/web/serve.py --port $(WEB_PORT)

# Download size, first frame, logic per frame and frame rates of the page in headless Chromium.
bench-web: build web
	@NODE_PATH=/usr/share/nodejs node bench/web/bench_web.js

clean:
	@rm -rf $(BUILD)
