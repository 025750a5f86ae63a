# Wheels that install without a compiler; included by the top-level Makefile.
#
#   make wheels   check that cibuildwheel picks the release builds from
#                 pyproject.toml, build the wheel of the first interpreter,
#                 repair it with auditwheel to the widest manylinux tag it
#                 allows, check its files, install it with its test extras
#                 into $(WHEELS_DIR)/venv-<major.minor> and run tests/python
#                 there from outside the source tree; part of `make test`
#
# The wheel comes from the first venv's build tree, which `make venv` and the
# packaging test share, so that it costs no second compile: about 3 minutes,
# most of them pytest's. The release wheels themselves are built in the
# manylinux images by .github/workflows/release.yml.

WHEELS_DIR := build/wheels
WHEEL_TOOLS_VENV := $(VENV_ROOT)/wheel-tools
WHEEL_TOOLS_REQUIREMENTS := tools/requirements-wheels.txt

.PHONY: wheel-tools
wheel-tools:
	$(need_pythons)
	@tools/venv.sh --tools-only --requirements $(WHEEL_TOOLS_REQUIREMENTS) $(PYTHON) $(WHEEL_TOOLS_VENV)

.PHONY: wheels
wheels: venv wheel-tools
	tools/wheels.sh $(VENV) $(WHEEL_TOOLS_VENV) $(WHEELS_DIR) $(PYTEST_ARGS)

EXTRA_TEST_TARGETS += wheels
