# Packaging and documentation checks; included by the top-level Makefile, all
# part of `make test`.
#
#   make packaging-test   build the wheel, the sdist and `pip install .`, each
#                         once, install each into a clean venv of the first
#                         interpreter and import it there; check the wheel's
#                         and the sdist's file lists, the metadata, and that
#                         mypy finds the stubs in the installed wheel
#   make readme-test      run the examples of README.md and check the dates of
#                         its phrase table against the module of the first venv
#   make cpp-example      install the C++ core of the C++ tests' tree
#                         ($(CPP_BUILD), built once) into $(CORE_INSTALL), build
#                         examples/cpp against it with find_package(), and
#                         again with add_subdirectory(); run both and compare
#                         their output with examples/cpp/expected_output.txt

EXTRA_TEST_TARGETS += packaging-test readme-test cpp-example

PACKAGING_ARGS ?=

.PHONY: packaging-test
packaging-test: venv
	PATH="$(abspath $(VENV_BIN)):$$PATH" tools/module-tree-lock.sh $(VENV_PY) \
	  $(VENV_PY) tests/packaging/check_dists.py $(PACKAGING_ARGS)

.PHONY: readme-test
readme-test: venv
	$(VENV_PY) tests/packaging/check_readme.py

CORE_INSTALL := build/install
EXAMPLE_BUILD := build/example
EXAMPLE_EXPECTED := examples/cpp/expected_output.txt
ninja_args = -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV_BIN))/ninja
# The installed headers must compile cleanly in a user's warning-strict build.
EXAMPLE_CMAKE_ARGS ?= "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror"

.PHONY: cpp-example
cpp-example: cpp-build
	rm -rf $(CORE_INSTALL)
	$(VENV_BIN)/cmake --install $(CPP_BUILD) --prefix $(abspath $(CORE_INSTALL))
	@# The package carries the version of pyproject.toml.
	@version="$$(sed -n 's/^version = "\(.*\)"$$/\1/p' pyproject.toml | head -n 1)"; \
	grep -qF "set(PACKAGE_VERSION \"$$version\")" $(CORE_INSTALL)/lib*/cmake/datafala/datafalaConfigVersion.cmake || \
	  { echo "cpp-example: the installed CMake package is not version $$version" >&2; exit 1; }
	@# Only the installed copy is on the search path: no source tree here.
	$(VENV_BIN)/cmake -S examples/cpp -B $(EXAMPLE_BUILD)/installed $(ninja_args) \
	  -DCMAKE_PREFIX_PATH=$(abspath $(CORE_INSTALL)) $(EXAMPLE_CMAKE_ARGS)
	$(VENV_BIN)/cmake --build $(EXAMPLE_BUILD)/installed -j $(JOBS)
	$(EXAMPLE_BUILD)/installed/resolve_dates | diff -u $(EXAMPLE_EXPECTED) -
	$(VENV_BIN)/cmake -S examples/cpp -B $(EXAMPLE_BUILD)/subdirectory $(ninja_args) \
	  -DDATAFALA_SOURCE_DIR=$(abspath .) $(EXAMPLE_CMAKE_ARGS)
	$(VENV_BIN)/cmake --build $(EXAMPLE_BUILD)/subdirectory -j $(JOBS)
	$(EXAMPLE_BUILD)/subdirectory/resolve_dates | diff -u $(EXAMPLE_EXPECTED) -
	@echo "cpp-example: find_package and add_subdirectory builds print the expected dates"
