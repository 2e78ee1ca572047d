# Parvelo PDF. `make run` installs what is missing, builds and starts the app;
# `make test` builds and runs every test (C++, UI, end-to-end).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
UI_SOURCES := $(shell find ui/src ui/index.html ui/package.json ui/package-lock.json \
                ui/tsconfig.json ui/vite.config.ts assets -type f 2>/dev/null)

.PHONY: all deps build run test bench clean

all: build

deps:
	@scripts/install-deps.sh

ui/dist/index.html: $(UI_SOURCES)
	cd ui && npm run build

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

build: deps ui/dist/index.html $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-app.sh $(BUILD_DIR)/parvelo-pdf

test: build
	@scripts/run-tests.sh $(BUILD_DIR)

bench: build
	@scripts/fetch-bench-pdfs.sh $(BUILD_DIR)/bench-data
	@scripts/make-bench-inputs.py $(BUILD_DIR)/bench-data 50
	PV_BENCH_DATA=$(BUILD_DIR)/bench-data $(BUILD_DIR)/engine/pv_engine_bench
	PV_APP=$(CURDIR)/$(BUILD_DIR)/parvelo-pdf PV_BENCH_DATA=$(CURDIR)/$(BUILD_DIR)/bench-data \
	  scripts/with-display.sh node tests/e2e/bench/clean_scan.mjs
	@scripts/bench-compare.sh $(BUILD_DIR)
	$(BUILD_DIR)/server/ai/pv_ai_calibrate cases server/ai/bench/answer_cases.tsv $(BUILD_DIR)/bench-data
	@scripts/bench-convert.sh $(BUILD_DIR)
	PV_APP=$(CURDIR)/$(BUILD_DIR)/parvelo-pdf PV_BENCH_DATA=$(CURDIR)/$(BUILD_DIR)/bench-data \
	  scripts/with-display.sh node tests/e2e/bench/viewer.mjs
	$(BUILD_DIR)/server/pv_server_sign_in_bench 2000 4

clean:
	rm -rf $(BUILD_DIR) ui/dist
