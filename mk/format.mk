# The C++ formatter (tools/format.sh, the style of .clang-format); included
# by the top-level Makefile.
#
#   make format         rewrite the C++ sources that are not formatted
#   make format-check   print what formatting would change; fail if anything

FORMAT_SYSTEM_PACKAGES := clang-format-14

.PHONY: format-system-packages
format-system-packages:
	@$(ENSURE_PACKAGES) $(FORMAT_SYSTEM_PACKAGES)

.PHONY: format
format: format-system-packages
	tools/format.sh

.PHONY: format-check
format-check: format-system-packages
	tools/format.sh --check

# Part of make test: a source that is not formatted fails the run.
EXTRA_TEST_TARGETS += format-check
