"""Shared fixtures for the datafala test suite.

The module under test must be importable (installed into the running
interpreter, or on PYTHONPATH); the subprocess tests hand the same
environment to the child interpreter.
"""

import os
import subprocess
import sys

import pytest


def fresh(text: str) -> str:
    """A new, non-interned str equal to `text`, so that its reference count
    is the test's alone (imported by the tests that watch counts)."""
    return "".join([text[:1], text[1:]])


def require_testcapi():
    """CPython's _testcapi module, which the allocation sweep and the
    second-interpreter checks need. Without it they are skipped, but not
    under CI (the environment variable CI set and not empty): there the
    module's absence fails them, so that a CI run cannot lose them silently."""
    try:
        import _testcapi
    except ImportError as error:
        message = f"this interpreter has no _testcapi ({error})"
        if os.environ.get("CI"):
            pytest.fail(f"{message}, and CI is set: the checks that need it may not be skipped", pytrace=False)
        pytest.skip(message)
    return _testcapi


@pytest.fixture
def testcapi():
    """_testcapi, as require_testcapi gives it."""
    return require_testcapi()


def import_in_second_interpreter(run_python, module: str) -> str:
    """Imports `module` in a fresh interpreter, then again in a
    subinterpreter of it; what the second import gave: "imported" or
    "ImportError: <message>". Needs _testcapi (see require_testcapi)."""
    require_testcapi()
    return run_python(
        "import os, _testcapi\n"
        f"import {module}\n"
        "r, w = os.pipe()\n"
        "code = '''\n"
        "import os\n"
        "try:\n"
        f"    import {module}\n"
        "    message = 'imported'\n"
        "except ImportError as error:\n"
        "    message = 'ImportError: ' + str(error)\n"
        "os.write(%d, message.encode())\n"
        "''' % w\n"
        "_testcapi.run_in_subinterp(code)\n"
        "os.close(w)\n"
        "print(os.read(r, 1000).decode())\n"
    )


@pytest.fixture
def run_python():
    """Runs `code` in a fresh interpreter; returns its stdout, stripped."""

    def run(code: str) -> str:
        done = subprocess.run(
            [sys.executable, "-c", code],
            capture_output=True,
            text=True,
            env=dict(os.environ),
            timeout=60,
            check=False,
        )
        assert done.returncode == 0, done.stderr
        return done.stdout.strip()

    return run
