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
# benchmark, built in $(BENCH_BUILD) by the bench preset (CMakePresets.json).

BENCH_SYSTEM_PACKAGES := fortunes-br focalinux-text libbenchmark-dev
BENCH_BUILD := build/bench
BENCH_ARGS ?=

.PHONY: bench-system-packages
bench-system-packages:
	@$(ENSURE_PACKAGES) $(BENCH_SYSTEM_PACKAGES)

# The peers and matplotlib, reinstalled only when bench/requirements.txt changes.
.PHONY: bench-requirements
bench-requirements:
	$(need_pythons)
	@tools/venv.sh --extra-requirements bench/requirements.txt $(PYTHON) $(VENV)

.PHONY: bench-core
bench-core: bench-system-packages venv-tools
	$(VENV_BIN)/cmake --preset bench -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV_BIN))/ninja
	$(VENV_BIN)/cmake --build $(BENCH_BUILD) -j $(JOBS)

.PHONY: bench
bench: bench-system-packages bench-requirements bench-core
	@uptime
	$(VENV_PY) bench/run.py --core-bench $(BENCH_BUILD)/bench/datafala_core_bench \
	  --work-dir $(BENCH_BUILD) --results bench/results.md --chart bench/throughput.png $(BENCH_ARGS)
	$(VENV_PY) bench/accuracy.py --write $(if $(findstring --quick,$(BENCH_ARGS)),--quick,)
