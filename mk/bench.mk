# `make bench`: the benchmark of bench/run.py on the first venv. Prints one
# table and rewrites bench/results.md and bench/throughput.png (both
# committed). Takes a few minutes; not part of `make test`.
#
#   make bench               the full run
#   make bench BENCH_ARGS=--quick   fewer repeats, to try the harness
#
# Needs the module in the first venv (`venv`), the benchmark peers of
# bench/requirements.txt in that venv (installed when the file changes), the
# Debian packages of the texts and of Google Benchmark, and the core-only C++
# benchmark, built in $(BENCH_BUILD) as a CMake project of its own (bench/).

BENCH_SYSTEM_PACKAGES := fortunes-br focalinux-text libbenchmark-dev
BENCH_BUILD := build/bench
BENCH_ARGS ?=

.PHONY: bench-system-packages
bench-system-packages:
	@$(ENSURE_PACKAGES) $(BENCH_SYSTEM_PACKAGES)

# The peers and matplotlib, reinstalled only when bench/requirements.txt changes.
.PHONY: bench-requirements
bench-requirements: venv
	@stamp="$(VENV)/.requirements-bench.sha256"; \
	sum="$$(sha256sum bench/requirements.txt | cut -d' ' -f1)"; \
	if [ "$$(cat "$$stamp" 2>/dev/null || true)" != "$$sum" ]; then \
	  echo "Installing bench/requirements.txt into $(VENV)" >&2; \
	  $(VENV_PY) -m pip install -q -r bench/requirements.txt; \
	  echo "$$sum" >"$$stamp"; \
	fi

.PHONY: bench-core
bench-core: bench-system-packages venv-tools
	@if [ -f $(BENCH_BUILD)/CMakeCache.txt ] && \
	    ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $(BENCH_BUILD)/CMakeCache.txt; then \
	  rm -rf $(BENCH_BUILD); \
	fi
	$(VENV_BIN)/cmake -S bench -B $(BENCH_BUILD) -G Ninja \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV_BIN))/ninja -DCMAKE_BUILD_TYPE=Release
	$(VENV_BIN)/cmake --build $(BENCH_BUILD) -j $(JOBS)

.PHONY: bench
bench: bench-system-packages bench-requirements bench-core
	@uptime
	$(VENV_PY) bench/run.py --core-bench $(BENCH_BUILD)/datafala_core_bench \
	  --work-dir $(BENCH_BUILD) --results bench/results.md --chart bench/throughput.png $(BENCH_ARGS)
