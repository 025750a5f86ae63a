# Fuzzing and sanitizer runs; included by the top-level Makefile.
#
#   make fuzz         build the libFuzzer targets (clang, ASan + UBSan) and run
#                     each for FUZZ_SECONDS, one after another
#   make fuzz-merge   add to fuzz/corpus/<target> what the runs found that
#                     adds coverage (-merge=1)
#   make fuzz-smoke   fuzz-replay, and fuzz-short (both part of `make test`)
#   make fuzz-replay  replay fuzz/corpus and fuzz/regressions through every
#                     target (default compiler, ASan + UBSan): the fuzz label
#                     of the asan-ubsan tree, whose flags are the fuzz-replay
#                     preset's; part of `make test` as part of asan-ctest
#   make fuzz-short   fuzz each target for FUZZ_SMOKE_SECONDS
#   make asan-ctest   the C++ tests under ASan and UBSan (the asan-ubsan preset),
#                     but the slow sweep, the corpus replay included; part of
#                     `make test`
#   make sanitize     the pytest suite against the module built with ASan and
#                     UBSan, in $(VENV_ROOT)/sanitize-<major.minor>
#
# Findings are saved under build/fuzz/artifacts/<target>/; per-target figures
# in build/fuzz/summary.txt.

FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 7
# Targets to fuzz (default: all of them); extra libFuzzer flags.
FUZZ_TARGETS ?=
FUZZ_ARGS ?=
export FUZZ_ARGS
# Set (e.g. FUZZ_CROSS_FEED=1): each target also reads the other targets' corpora.
FUZZ_CROSS_FEED ?=
export FUZZ_CROSS_FEED
# clang 14 and its runtime libraries (libFuzzer, the sanitizers).
FUZZ_SYSTEM_PACKAGES := clang-14 libclang-rt-14-dev

# The interpreter `make sanitize` uses (default: the first one found).
SANITIZE_PYTHON = $(PYTHON)
SANITIZE_VENV = $(VENV_ROOT)/sanitize-$(patsubst python%,%,$(notdir $(SANITIZE_PYTHON)))

# cmake and ninja of the first venv, for the fuzz builds.
fuzz_sh = PATH="$(abspath $(VENV_BIN)):$$PATH" tools/fuzz.sh

.PHONY: fuzz-system-packages
fuzz-system-packages:
	@$(ENSURE_PACKAGES) $(FUZZ_SYSTEM_PACKAGES)

.PHONY: fuzz-build
fuzz-build: fuzz-system-packages venv-tools
	$(fuzz_sh) build

.PHONY: fuzz
fuzz: fuzz-build
	$(fuzz_sh) run $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# After a campaign: what adds coverage to fuzz/corpus/<target>, moved in.
.PHONY: fuzz-merge
fuzz-merge: fuzz-build
	$(fuzz_sh) merge $(FUZZ_TARGETS)

.PHONY: fuzz-short
fuzz-short: fuzz-build
	$(fuzz_sh) run $(FUZZ_SMOKE_SECONDS) $(FUZZ_TARGETS)

.PHONY: fuzz-smoke
fuzz-smoke: fuzz-replay fuzz-short

# The C++ tests and the fuzz replays built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan-ubsan preset), in one tree.
.PHONY: asan-build
asan-build: test-system-packages venv-tools
	$(VENV_BIN)/cmake --preset asan-ubsan -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV_BIN))/ninja
	$(VENV_BIN)/cmake --build --preset asan-ubsan -j $(JOBS)

# All but the slow calendar sweep.
.PHONY: asan-ctest
asan-ctest: asan-build
	$(VENV_BIN)/ctest --preset asan-ubsan -j $(JOBS) -LE slow

.PHONY: fuzz-replay
fuzz-replay: asan-build
	$(VENV_BIN)/ctest --preset asan-ubsan -j $(JOBS) -L fuzz

.PHONY: sanitize
sanitize: test-system-packages
	$(need_pythons)
	@tools/venv.sh --tools-only $(SANITIZE_PYTHON) $(SANITIZE_VENV)
	tools/sanitize.sh $(SANITIZE_VENV) $(PYTEST_ARGS)

# asan-ctest replays the corpus, so `make test` takes fuzz-short alone.
EXTRA_TEST_TARGETS += asan-ctest fuzz-short sanitize
