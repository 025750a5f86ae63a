# Spark, Dask, Polars and DuckDB: the DataFrame recipes of examples/
# (spark_dates.py, dask_dates.py, polars_dates.py, duckdb_dates.py), tested
# with real engines; included by the top-level Makefile.
#
#   make engines-test    install Java 17 and the engines, then run tests/engines:
#                        a local[2] Spark master, a distributed.LocalCluster
#                        of worker processes, Polars and DuckDB, each checked
#                        against a plain loop over the same rows; part of
#                        `make test` (ENGINES_PYTEST_ARGS for extra pytest flags)
#   make bench-engines   documents/s and MB/s of the batch call
#                        (datafala_spans.dates_column) and of each recipe
#                        against the single-process loop, and the batch call's
#                        peak memory; prints them and rewrites the engines
#                        section of bench/results.md
#                        (BENCH_ENGINES_ARGS=--quick for a short run); then
#                        datafala-find over a file of paragraphs against
#                        dates_column, and --jobs 2 against --jobs 1 on two
#                        cores, into bench/find_results.md
#
# The engines live in a venv of their own, $(ENGINES_VENV), made from the
# first interpreter, so the other venvs stay small and quick to set up. Its
# engine packages are reinstalled only when tests/engines/requirements.txt
# changes (tools/venv.sh --extra-requirements).

ENGINES_SYSTEM_PACKAGES := openjdk-17-jre-headless fortunes-br
ENGINES_VENV = $(VENV_ROOT)/engines-$(firstword $(PY_VERSIONS))
ENGINES_PY = $(ENGINES_VENV)/bin/python
ENGINES_REQUIREMENTS := tests/engines/requirements.txt
BENCH_ENGINES_ARGS ?=
ENGINES_PYTEST_ARGS ?=

.PHONY: engines-system-packages
engines-system-packages:
	@$(ENSURE_PACKAGES) $(ENGINES_SYSTEM_PACKAGES)

.PHONY: engines-venv
engines-venv: engines-system-packages
	$(need_pythons)
	@tools/venv.sh --extra-requirements $(ENGINES_REQUIREMENTS) $(PYTHON) $(ENGINES_VENV)

.PHONY: engines-test
engines-test: engines-venv
	$(ENGINES_PY) -m pytest tests/engines $(ENGINES_PYTEST_ARGS)

.PHONY: bench-engines
bench-engines: engines-venv
	@uptime
	$(ENGINES_PY) bench/engines.py --results bench/results.md $(BENCH_ENGINES_ARGS)
	$(ENGINES_PY) bench/find_command.py --results bench/find_results.md $(BENCH_ENGINES_ARGS)

EXTRA_TEST_TARGETS += engines-test
