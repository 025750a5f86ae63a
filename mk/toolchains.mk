# Other toolchains (tools/toolchains.sh); included by the top-level Makefile.
#
#   make arm64-test   cross-compile the core, the C++ tests and the fuzz
#                     replays for AArch64 (g++-aarch64-linux-gnu, GoogleTest
#                     from Debian's sources) into build/arm64 and run them
#                     under qemu-aarch64: ctest, then the fuzz corpus replay
#                     under ASan + UBSan
#   make clang-test   clang 14 with libc++: the core and the C++ tests
#                     (ctest, in build/clang), then the module, built into
#                     $(VENV_ROOT)/clang-<major.minor>, and pytest against it
#
# Both install their Debian packages and build with warnings as errors, and
# both are part of `make test` (about 5 and 3 minutes from a fresh build tree
# on the 2-CPU machine).

ARM64_SYSTEM_PACKAGES := g++-aarch64-linux-gnu qemu-user googletest
CLANG_SYSTEM_PACKAGES := clang-14 libc++-14-dev libc++abi-14-dev googletest

# The interpreter `make clang-test` uses (default: the first one found).
CLANG_PYTHON = $(PYTHON)
CLANG_VENV = $(VENV_ROOT)/clang-$(patsubst python%,%,$(notdir $(CLANG_PYTHON)))

toolchains_sh = PATH="$(abspath $(VENV_BIN)):$$PATH" CTEST_ARGS="$(CTEST_ARGS)" tools/toolchains.sh

.PHONY: arm64-test
arm64-test: venv-tools
	@$(ENSURE_PACKAGES) $(ARM64_SYSTEM_PACKAGES)
	$(toolchains_sh) arm64

.PHONY: clang-test
clang-test: venv-tools
	$(need_pythons)
	@$(ENSURE_PACKAGES) $(CLANG_SYSTEM_PACKAGES)
	@tools/venv.sh --tools-only $(CLANG_PYTHON) $(CLANG_VENV)
	$(toolchains_sh) clang $(CLANG_VENV) $(PYTEST_ARGS)

EXTRA_TEST_TARGETS += arm64-test clang-test
