# Set-up, build and test entry points. Every target installs what it needs
# (Debian packages, one virtual environment per CPython >= 3.12 found on the
# machine) and is cheap to run again.
#
#   make demo     build the module into the first venv and run examples/demo.py
#   make test     C++ tests (CTest) and the Python tests on every venv
#   make help     all targets and variables
#
# New targets that need the module in Python depend on `venv` and run
# $(VENV_PY); targets that need Debian packages call $(ENSURE_PACKAGES).

# Bash, through a wrapper that times each target's recipe when `make test`
# asks it to (tools/test-run.sh); targets are timed by name, hence $@.
SHELL := $(CURDIR)/tools/stage-shell.sh
.SHELLFLAGS = --stage=$@ -euo pipefail -c
.DEFAULT_GOAL := help
# Targets run side by side under `make -j` (which `make test` uses): a target
# lists what it uses as prerequisites, and no two targets build into one
# build tree or install into one venv at the same time.
MAKEFLAGS += --no-builtin-rules
# $$ in prerequisites: the interpreters are looked up only when a target that
# needs them is made.
.SECONDEXPANSION:

JOBS ?= 2
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export PIP_DISABLE_PIP_VERSION_CHECK := 1
export PIP_NO_INPUT := 1

ENSURE_PACKAGES := tools/ensure-system-packages.sh
# fortunes-br: the prose that tests/python/test_columns.py compares the batch with.
TEST_SYSTEM_PACKAGES := libgtest-dev fortunes-br

# CPython interpreters to build and test with, oldest first, looked up once
# on first use. Override with paths whose names are python3.N, e.g.
#   make test PYTHONS=/root/.pyenv/versions/3.13.0/bin/python3.13
PYTHONS = $(eval PYTHONS := $$(shell tools/find-pythons.sh))$(PYTHONS)
PY_VERSIONS = $(patsubst python%,%,$(notdir $(PYTHONS)))

# The first interpreter's venv: the one `venv`, `demo` and the C++ build use.
VENV_ROOT := .venv
PYTHON = $(firstword $(PYTHONS))
VENV = $(VENV_ROOT)/$(firstword $(PY_VERSIONS))
VENV_BIN = $(VENV)/bin
VENV_PY = $(VENV_BIN)/python

# Extra CMake definitions for the module build (NAME=VALUE ...).
DATAFALA_CMAKE_DEFINES ?= DATAFALA_WERROR=ON
export DATAFALA_CMAKE_DEFINES

# The dev preset's tree (CMakePresets.json), so `ctest --preset dev` shares it.
CPP_BUILD := build/dev
CPP_CMAKE_ARGS ?=
CTEST_ARGS ?=
PYTEST_ARGS ?=

need_pythons = $(if $(PYTHONS),,$(error No usable CPython 3.12 or newer found; see the message of tools/find-pythons.sh above))

.PHONY: help
help:
	@echo 'make demo          set up the first venv and run examples/demo.py'
	@echo 'make test          C++ tests, then the Python tests on every venv'
	@echo 'make quick         the daily loop: build, C++ tests but the slow sweep, pytest on the first venv'
	@echo 'make cpp-test      build $(CPP_BUILD) and run ctest'
	@echo 'make python-test   install the module into every venv and run pytest'
	@echo 'make venv          first venv ($(VENV_ROOT)/<major.minor>) with the module installed'
	@echo 'make venvs         every venv with the module installed'
	@echo 'make leak-check    memory and reference counts over LEAK_CHECK_N calls per path'
	@echo 'make pythons       list the interpreters used'
	@echo 'make bench         benchmarks against peers; writes bench/results.md (BENCH_ARGS=--quick)'
	@echo 'make fuzz          libFuzzer targets under ASan+UBSan for FUZZ_SECONDS each'
	@echo 'make fuzz-smoke    replay the fuzz corpus (fuzz-replay), and a short fuzz run of each target (fuzz-short)'
	@echo 'make fuzz-merge    after long runs: add what adds coverage to fuzz/corpus (FUZZ_TARGETS)'
	@echo 'make asan-ctest    the C++ tests under ASan+UBSan (preset asan-ubsan), but the slow sweep'
	@echo 'make sanitize      pytest against the module built with ASan+UBSan'
	@echo 'make packaging-test, make readme-test, make cpp-example, make leak-check'
	@echo 'make wheels        the first venv'"'"'s wheel, repaired to manylinux, tested in a clean venv'
	@echo 'make arm64-test    C++ tests and fuzz replay cross-built for AArch64, under qemu-aarch64'
	@echo 'make clang-test    core, C++ tests and module with clang 14 and libc++; ctest and pytest'
	@echo 'make engines-test  the Spark, Dask, Polars and DuckDB recipes against a plain loop, on real engines'
	@echo 'make bench-engines the batch call and each recipe in documents/s against the loop; peak memory'
	@echo 'make format        clang-format the C++ sources (.clang-format); make format-check shows what it would change'
	@echo 'make clean         remove build/; make distclean also removes $(VENV_ROOT)/'
	@echo 'Variables: PYTHONS, JOBS=$(JOBS), CPP_CMAKE_ARGS, CTEST_ARGS, PYTEST_ARGS,'
	@echo '           DATAFALA_CMAKE_DEFINES=$(DATAFALA_CMAKE_DEFINES)'

.PHONY: pythons
pythons:
	$(need_pythons)
	@printf '%s\n' $(PYTHONS)

.PHONY: test-system-packages
test-system-packages:
	@$(ENSURE_PACKAGES) $(TEST_SYSTEM_PACKAGES)

# First venv with the build and test tools only (cmake, ninja for the C++ build).
.PHONY: venv-tools
venv-tools:
	$(need_pythons)
	@tools/venv.sh --tools-only $(PYTHON) $(VENV)

.PHONY: venv
venv: venv-$$(or $$(firstword $$(PY_VERSIONS)),none)

.PHONY: venvs
venvs: $$(addprefix venv-,$$(or $$(PY_VERSIONS),none))

# The venv of one interpreter, by its version (venv-3.13). The first one's
# tools come first: the C++ build uses them while the module builds.
venv-%: $$(if $$(filter $$*,$$(firstword $$(PY_VERSIONS))),venv-tools,)
	$(need_pythons)
	@tools/venv.sh $(filter %/python$*,$(PYTHONS)) $(VENV_ROOT)/$*

.PHONY: demo
demo: venv
	$(VENV_PY) examples/demo.py

# The leak test with more calls per path, printing each path's figures.
LEAK_CHECK_N ?= 1000000
.PHONY: leak-check
leak-check: venv
	LEAK_CHECK_N=$(LEAK_CHECK_N) $(VENV_PY) -m pytest tests/python/test_leaks.py -s

.PHONY: cpp-build
cpp-build: test-system-packages venv-tools
	$(VENV_BIN)/cmake --preset dev -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV_BIN))/ninja $(CPP_CMAKE_ARGS)
	$(VENV_BIN)/cmake --build $(CPP_BUILD) -j $(JOBS)

.PHONY: cpp-test
cpp-test: cpp-build
	$(VENV_BIN)/ctest --test-dir $(CPP_BUILD) --output-on-failure --no-tests=error -j $(JOBS) $(CTEST_ARGS)

# The daily loop: build, the C++ tests but the slow calendar sweep, and pytest
# on the first venv only.
.PHONY: quick
quick: cpp-build venv
	$(VENV_BIN)/ctest --test-dir $(CPP_BUILD) --output-on-failure --no-tests=error -j $(JOBS) -LE slow $(CTEST_ARGS)
	$(VENV_PY) -m pytest $(PYTEST_ARGS)

# Runs pytest on every venv (`make -k python-test`: on all of them also after
# a failure).
.PHONY: python-test
python-test: $$(addprefix python-test-,$$(or $$(PY_VERSIONS),none))

python-test-%: venv-% test-system-packages
	@echo "== pytest on Python $*"
	@rc=0; $(VENV_ROOT)/$*/bin/python -m pytest $(PYTEST_ARGS) || rc=$$?; \
	if [ $$rc -eq 5 ]; then echo "pytest on Python $* collected no tests"; fi; \
	exit $$rc

# Targets of their own files (benchmarks, fuzzing, sanitizer runs).
-include mk/*.mk

# Every check, TEST_JOBS targets at a time (default: one per CPU), each
# building with JOBS compiler jobs; prints each stage's time at the end.
TEST_JOBS ?= $(shell nproc)
# The longest stages of one process each (pytest under the sanitizers, the
# tests under qemu) go first, so that none of them starts last and runs alone.
TEST_FIRST_STAGES := sanitize arm64-test clang-test
TEST_STAGES = $(filter $(TEST_FIRST_STAGES),$(all_test_stages)) $(filter-out $(TEST_FIRST_STAGES),$(all_test_stages))
all_test_stages = cpp-test python-test $(EXTRA_TEST_TARGETS)

# The interpreters are looked up here, once, for every stage.
.PHONY: test
test:
	@MAKE="$(MAKE)" tools/test-run.sh $(TEST_JOBS) $(TEST_STAGES) PYTHONS="$(PYTHONS)"

.PHONY: clean
clean:
	rm -rf build

.PHONY: distclean
distclean: clean
	rm -rf $(VENV_ROOT)
