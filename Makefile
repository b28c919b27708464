# make demo   builds the program and runs it on the bundled portal-frame example
# make test   checks the formatting, then builds and runs every test (normal build, then ASan/UBSan)
# make build  configures and builds into build/
# make package builds build/spframe_<version>_<architecture>.deb
SHELL := /bin/bash
# JOBS: how many compile and test jobs run at once (default: every core), e.g. make test JOBS=2.
JOBS ?= $(shell nproc)
# The makes that CMake's build runs below this one would each print "Entering directory"
# and "Leaving directory"; CMake's own progress lines are enough.
MAKEFLAGS += --no-print-directory
PACKAGES := cmake g++ make pkg-config libgtest-dev libbenchmark-dev libeigen3-dev \
            libncursesw5-dev qt6-base-dev qt6-svg-dev libxcb1-dev fonts-vlgothic xvfb xdotool x11-utils x11-apps \
            tmux clang-format openbox python3 procps dpkg-dev lintian desktop-file-utils \
            groff-base clang-14 libclang-rt-14-dev \
            nlohmann-json3-dev libcli11-dev libtomlplusplus-dev parallel poppler-utils
DEMO_MODEL ?= portal.spf
# make fuzz   runs every libFuzzer target for FUZZ_SECONDS each (ASan/UBSan, clang)
FUZZ_SECONDS ?= 300
FUZZ_TARGETS := fuzz_field_reader fuzz_number_text fuzz_whole_run fuzz_line_editor fuzz_model_check \
                fuzz_study

.PHONY: deps build demo package test test-normal test-sanitize format-check bench fuzz fuzz-build clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get -o DPkg::Lock::Timeout=600 update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

demo: build
	@rm -rf scratch/demo && mkdir -p scratch/demo && cp examples/$(DEMO_MODEL) scratch/demo/
	cd scratch/demo && printf '%s\n' "$(DEMO_MODEL)" | ../../build/spframe
	@echo; echo "--- scratch/demo/femkek.txt ---"
	@iconv -f CP932 -t UTF-8 scratch/demo/femkek.txt | tr -d '\r\032'

package: build
	cmake --build build --target package

test-normal: build
	cd build && ctest --output-on-failure -j $(JOBS)


test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSPFRAME_SANITIZE=ON -DSPFRAME_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

format-check: deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

test: format-check test-normal test-sanitize

# BENCH_RUNS runs of each figure (medians); BENCH_SIZES limits the frames (node counts).
BENCH_RUNS ?= 3
BENCH_SIZES ?= 20,500,1500,2700,2730
bench: build
	build/bench/number_text_bench
	build/bench/dump_bench 12 13 14 $(BENCH_RUNS)
	build/bench/end_to_end_bench --runs $(BENCH_RUNS) --sizes $(BENCH_SIZES)
	build/bench/solver_scaling_bench 9 9 26 $(BENCH_RUNS)
	build/bench/tool_batch_bench $(BENCH_RUNS)
	build/bench/tool_study_bench 9 9 26 $(BENCH_RUNS)

# The seed corpus in tests/fuzz/corpus/<target> is read; what the fuzzer adds goes
# to build-fuzz/corpus/<target>, and a failing input to build-fuzz/artifacts/.
fuzz-build: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSPFRAME_FUZZ=ON -DSPFRAME_SANITIZE=ON -DSPFRAME_WINDOW=OFF -DSPFRAME_TERMINAL=OFF \
	  -DSPFRAME_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	@mkdir -p build-fuzz/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t; \
	  echo "--- $$t: $(FUZZ_SECONDS) s"; \
	  build-fuzz/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$t- \
	    build-fuzz/corpus/$$t tests/fuzz/corpus/$$t 2>&1 | \
	    grep -E "^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==ERROR|property failed|SUMMARY|INFO: Running with)" ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf build build-sanitize build-fuzz scratch
