"""Builds each distribution of datafala once and checks it in a clean venv.

    python tests/packaging/check_dists.py [--keep]
    python tests/packaging/check_dists.py --check-wheel WHEEL

Run it with the interpreter of a development venv, whose bin directory comes
first on PATH (`make packaging-test` does both for the first venv): every
build runs without build isolation, with the venv's scikit-build-core, cmake,
ninja and build, so nothing is downloaded.

  1. `pip wheel .`: the wheel holds the extension modules, the stubs, the
     module of the datafala-find command with its entry point, and the
     licence, and nothing else; its metadata comes from pyproject.toml and
     README.md.
  2. `python -m build --sdist`: the sdist holds exactly what a build needs.
  3. The wheel, a wheel built from the sdist in a fresh tree, and
     `pip install .`, each go into a new venv of their own, where the module
     is imported and used from outside the source tree, and the venv's
     datafala-find script (and `python -m datafala_find`) runs.
  4. mypy --strict, pointed at the venv the wheel went into, finds the stubs:
     it accepts a correct call and reports a wrong one. Uninstalling then
     leaves nothing of datafala behind, the script included.

--check-wheel checks only the file list and metadata of a wheel repaired to a
manylinux tag (`make wheels`): auditwheel must have grafted no library in.

Work files go to a temporary directory, removed at the end unless --keep.
Extra CMake definitions come from DATAFALA_CMAKE_DEFINES, as in tools/venv.sh,
so that the wheel and `pip install .` reuse the build tree of the venv.
"""

import argparse
import email.parser
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import tomllib
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
PYPROJECT = tomllib.loads((ROOT / "pyproject.toml").read_text(encoding="utf-8"))["project"]
NAME = PYPROJECT["name"]
VERSION = PYPROJECT["version"]
STUBS = "datafala-stubs/__init__.pyi"
SPANS_STUBS = "datafala_spans-stubs/__init__.pyi"
STUBS_DIR = ROOT / "bindings/python/stubs"
# The package datafala_spans: its extension module, and the engine helpers
# (pure Python) with their stubs.
SPANS_PACKAGE_DIR = ROOT / "bindings/python"
SPANS_HELPERS = ["polars", "duckdb", "spark", "dask"]
SPANS_SOURCES = ["datafala_spans/__init__.py", *(f"datafala_spans/{h}.py" for h in SPANS_HELPERS)]
HELPER_STUBS = [f"datafala_spans-stubs/{h}.pyi" for h in SPANS_HELPERS]
COMMAND = "datafala-find"
COMMAND_MODULE = "datafala_find.py"
COMMAND_SOURCE = ROOT / "bindings/python/cli" / COMMAND_MODULE
ENTRY_POINTS = f"[console_scripts]\n{COMMAND} = datafala_find:main\n"

# What a build from the sdist needs: these files, and every file below these
# directories.
SDIST_FILES = ["pyproject.toml", "CMakeLists.txt", "README.md", "LICENSE"]
SDIST_DIRS = ["src", "bindings", "cmake"]

IMPORT_TEST = """
import datetime, importlib.metadata, pathlib, sys, sysconfig
import datafala
site = pathlib.Path(sysconfig.get_path("platlib")).resolve()
module = pathlib.Path(datafala.__file__).resolve()
assert module.parent == site, f"{module} is not in {site}"
assert (site / "datafala-stubs" / "__init__.pyi").is_file(), "no stubs beside the module"
assert importlib.metadata.version("datafala") == sys.argv[1], importlib.metadata.version("datafala")
friday = datetime.date(2024, 3, 15)
assert datafala.parse("próxima sexta", "pt-BR").relative_to(friday) == datetime.date(2024, 3, 22)
found = datafala.extract_all("hoje e em 3 dias", "pt-BR")
assert [e.relative_to(friday) for e in found] == [friday, datetime.date(2024, 3, 18)]
import datafala_spans
assert pathlib.Path(datafala_spans.__file__).resolve().parent == site / "datafala_spans"
# The engine helpers are imported only when asked for.
assert not {"polars", "duckdb", "pyspark", "dask", "pyarrow"} & set(sys.modules), sorted(sys.modules)
assert (site / "datafala_spans-stubs" / "__init__.pyi").is_file(), "no stubs beside datafala_spans"
spans = datafala_spans.find_all("aqui, até amanhã", "pt-BR")
assert [(s.text, s.start, s.relative_to(friday)) for s in spans] == [("amanhã", 10, datetime.date(2024, 3, 16))]
import datafala_find
assert pathlib.Path(datafala_find.__file__).resolve().parent == site
print(module.name)
"""

COMMAND_INPUT = "Aqui, até amanhã!\n"
COMMAND_OUTPUT = ('{"file": "-", "line": 1, "start": 10, "end": 16, "text": "amanhã", "kind": "named_day", '
                  '"date": "2024-03-16", "last": "2024-03-16", "grain": "day"}\n')

TYPED_SCRIPT = """\
import datetime
import datafala
date: datetime.date | None = datafala.parse("amanhã", "pt-BR").relative_to(datetime.date(2024, 3, 15))
"""
WRONG_SCRIPT = """\
import datafala
datafala.parse(5, "pt-BR")
"""


class CheckFailed(Exception):
    pass


def run(args, *, cwd=None, env=None, what=None):
    """Runs a command; its output is shown only when it fails."""
    started = time.monotonic()
    done = subprocess.run([str(a) for a in args], cwd=cwd, env=env, capture_output=True, text=True,
                          check=False, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise CheckFailed(f"{what or args[0]} failed ({done.returncode}):\n"
                          f"$ {' '.join(map(str, args))}\n{done.stdout}{done.stderr}")
    if what:
        print(f"  {what}: {time.monotonic() - started:.0f} s")
    return done.stdout


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def config_settings():
    defines = os.environ.get("DATAFALA_CMAKE_DEFINES", "DATAFALA_WERROR=ON").split()
    return [f"--config-settings=cmake.define.{d}" for d in defines]


def clean_env():
    """The environment for programs of the clean venvs: no paths of ours."""
    return {k: v for k, v in os.environ.items()
            if k not in ("PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV", "MYPYPATH")}


def only_file(directory, pattern):
    found = sorted(pathlib.Path(directory).glob(pattern))
    expect(len(found) == 1, f"expected one {pattern} in {directory}, found {found}")
    return found[0]


def check_metadata(text, where):
    meta = email.parser.Parser().parsestr(text)
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    wanted = {
        "Name": NAME,
        "Version": VERSION,
        "Summary": PYPROJECT["description"],
        "Requires-Python": PYPROJECT["requires-python"],
        "License-Expression": PYPROJECT["license"],
        "License-File": "LICENSE",
        "Description-Content-Type": "text/markdown",
    }
    for field, value in wanted.items():
        expect(meta[field] == value, f"{where}: {field} is {meta[field]!r}, not {value!r}")
    expect(meta.get_all("Classifier") == PYPROJECT["classifiers"],
           f"{where}: classifiers {meta.get_all('Classifier')}")
    # No dependencies, only the test extra's.
    extras = PYPROJECT["optional-dependencies"]
    wanted_requires = [f'{req}; extra == "{extra}"' for extra, reqs in extras.items() for req in reqs]
    expect(meta.get_all("Requires-Dist") == wanted_requires, f"{where}: dependencies {meta.get_all('Requires-Dist')}")
    expect(meta.get_all("Provides-Extra") == list(extras), f"{where}: extras {meta.get_all('Provides-Extra')}")
    expect(meta.get_payload().strip() == readme.strip(), f"{where}: the description is not README.md")


def check_wheel(wheel, platform=r"linux"):
    """Checks a wheel of this interpreter whose platform tag matches the
    pattern `platform` (the build's own, or a manylinux one once repaired)."""
    tag = f"cp{sys.version_info.major}{sys.version_info.minor}"
    name = re.fullmatch(rf"{NAME}-{VERSION}-{tag}-{tag}-((?:{platform})_{re.escape(os.uname().machine)})\.whl", wheel.name)
    expect(name is not None, f"wheel name {wheel.name}")
    dist_info = f"{NAME}-{VERSION}.dist-info"
    wanted = {
        NAME + sysconfig.get_config_var("EXT_SUFFIX"),
        "datafala_spans/_datafala_spans" + sysconfig.get_config_var("EXT_SUFFIX"),
        *SPANS_SOURCES,
        STUBS,
        SPANS_STUBS,
        *HELPER_STUBS,
        COMMAND_MODULE,
        f"{dist_info}/entry_points.txt",
        f"{dist_info}/METADATA",
        f"{dist_info}/WHEEL",
        f"{dist_info}/RECORD",
        f"{dist_info}/licenses/LICENSE",
    }
    with zipfile.ZipFile(wheel) as archive:
        # auditwheel's repair writes directory entries too; they hold nothing.
        names = {n for n in archive.namelist() if not n.endswith("/")}
        expect(names == wanted, f"wheel files differ:\n  extra: {sorted(names - wanted)}\n"
                                f"  missing: {sorted(wanted - names)}")
        for stubs in (STUBS, SPANS_STUBS, *HELPER_STUBS):
            expect(archive.read(stubs) == (STUBS_DIR / stubs).read_bytes(), f"the wheel's {stubs} is not the source's")
        for source in SPANS_SOURCES:
            expect(archive.read(source) == (SPANS_PACKAGE_DIR / source).read_bytes(),
                   f"the wheel's {source} is not the source's")
        expect(archive.read(COMMAND_MODULE) == COMMAND_SOURCE.read_bytes(),
               f"the wheel's {COMMAND_MODULE} is not the source's")
        entry_points = archive.read(f"{dist_info}/entry_points.txt").decode()
        expect(entry_points.strip() == ENTRY_POINTS.strip(), f"the wheel's entry points: {entry_points!r}")
        expect(archive.read(f"{dist_info}/licenses/LICENSE") == (ROOT / "LICENSE").read_bytes(),
               "the wheel's licence is not LICENSE")
        check_metadata(archive.read(f"{dist_info}/METADATA").decode(), "wheel METADATA")
        wheel_info = email.parser.Parser().parsestr(archive.read(f"{dist_info}/WHEEL").decode())
        expect(wheel_info["Root-Is-Purelib"] == "false", "wheel is marked pure Python")
        expect(wheel_info.get_all("Tag") == [f"{tag}-{tag}-{name[1]}"], f"WHEEL tags {wheel_info.get_all('Tag')}")
    print(f"  {wheel.name}: {len(wanted)} files, as expected")


def source_files():
    files = set(SDIST_FILES)
    for top in SDIST_DIRS:
        for path in (ROOT / top).rglob("*"):
            if path.is_file() and "__pycache__" not in path.parts:
                files.add(path.relative_to(ROOT).as_posix())
    return files


def check_sdist(sdist):
    expect(sdist.name == f"{NAME}-{VERSION}.tar.gz", f"sdist name {sdist.name}")
    prefix = f"{NAME}-{VERSION}/"
    with tarfile.open(sdist) as archive:
        members = [m for m in archive.getmembers() if m.isfile()]
        names = {m.name.removeprefix(prefix) for m in members}
        expect(all(m.name.startswith(prefix) for m in members), "sdist members outside its top directory")
        check_metadata(archive.extractfile(prefix + "PKG-INFO").read().decode(), "sdist PKG-INFO")
    wanted = source_files() | {"PKG-INFO"}
    expect(names == wanted, f"sdist files differ:\n  extra: {sorted(names - wanted)}\n"
                            f"  missing: {sorted(wanted - names)}")
    print(f"  {sdist.name}: {len(wanted)} files, as expected")


def new_venv(path):
    run([sys.executable, "-m", "venv", path])
    return path / "bin" / "python"


def import_test(python, work, what):
    module = run([python, "-I", "-c", IMPORT_TEST, VERSION], cwd=work, env=clean_env()).strip()
    print(f"  {what}: imports {module} from its venv and resolves dates")


def command_test(python, work, what):
    """The venv's script, and the module run with -m, from outside the source tree."""
    script = python.parent / COMMAND
    expect(script.is_file(), f"{what}: no {script}")
    for command in ([script], [python, "-I", "-m", "datafala_find"]):
        done = subprocess.run([str(a) for a in [*command, "--reference", "2024-03-15"]], input=COMMAND_INPUT,
                              cwd=work, env=clean_env(), capture_output=True, text=True, check=False)
        expect((done.returncode, done.stdout, done.stderr) == (0, COMMAND_OUTPUT, ""),
               f"{what}: {' '.join(map(str, command))} gave {done.returncode}:\n{done.stdout}{done.stderr}")
    print(f"  {what}: {COMMAND} and python -m datafala_find run from its venv")


def typing_test(python, work):
    (work / "typed.py").write_text(TYPED_SCRIPT, encoding="utf-8")
    (work / "wrong.py").write_text(WRONG_SCRIPT, encoding="utf-8")
    mypy = [sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
            "--cache-dir", work / ".mypy_cache", "--python-executable", python]
    env = clean_env()
    run([*mypy, "typed.py"], cwd=work, env=env)
    done = subprocess.run([str(a) for a in [*mypy, "wrong.py"]], cwd=work, env=env,
                          capture_output=True, text=True, check=False)
    errors = done.stdout.splitlines()
    expect(done.returncode == 1 and len(errors) == 1 and errors[0].startswith("wrong.py:2: error:")
           and '"parse"' in errors[0] and "[arg-type]" in errors[0],
           f"mypy on the wrong call: {done.returncode}\n{done.stdout}{done.stderr}")
    print("  mypy --strict against the wheel's venv: accepts a correct call, reports parse(5, ...)")


def uninstall_test(python, venv):
    run([python, "-m", "pip", "uninstall", "-y", NAME])
    site = pathlib.Path(run([python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))"]).strip())
    left = sorted(p.name for p in site.iterdir() if p.name.startswith(NAME))
    expect(left == [], f"left behind in {site} after pip uninstall: {left}")
    expect(not (venv / "bin" / COMMAND).exists(), f"left behind after pip uninstall: {venv}/bin/{COMMAND}")
    print("  pip uninstall removes every file of the wheel")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("--check-wheel", type=pathlib.Path, metavar="WHEEL",
                        help="only check the file list and metadata of WHEEL, repaired to a manylinux tag")
    args = parser.parse_args()
    if args.check_wheel:
        try:
            check_wheel(args.check_wheel, platform=r"manylinux_\d+_\d+")
        except CheckFailed as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
        return 0

    work = pathlib.Path(tempfile.mkdtemp(prefix="datafala-packaging-"))
    pip = [sys.executable, "-m", "pip"]
    no_download = ["--no-build-isolation", "--no-index", *config_settings()]
    steps = 0
    try:
        print(f"Packaging checks of {NAME} {VERSION} in {work}")

        run([*pip, "wheel", *no_download, "--no-deps", "-w", work / "wheel", ROOT], what="pip wheel .")
        wheel = only_file(work / "wheel", "*.whl")
        check_wheel(wheel)
        steps += 1

        run([sys.executable, "-m", "build", "--sdist", "--no-isolation", "--outdir", work / "sdist", ROOT],
            what="python -m build --sdist")
        sdist = only_file(work / "sdist", "*.tar.gz")
        check_sdist(sdist)
        steps += 1

        python = new_venv(work / "venv-wheel")
        run([python, "-m", "pip", "install", "--no-index", wheel])
        import_test(python, work, "wheel")
        command_test(python, work, "wheel")
        typing_test(python, work)
        uninstall_test(python, work / "venv-wheel")
        steps += 1

        run([*pip, "wheel", *no_download, "--no-deps", "-w", work / "from-sdist", sdist],
            what="pip wheel of the sdist")
        from_sdist = only_file(work / "from-sdist", "*.whl")
        check_wheel(from_sdist)
        python = new_venv(work / "venv-sdist")
        run([python, "-m", "pip", "install", "--no-index", from_sdist])
        import_test(python, work, "wheel built from the sdist")
        command_test(python, work, "wheel built from the sdist")
        steps += 1

        # `pip install .` with the development venv's build backend, into a
        # venv that has none: --prefix installs into that venv's site-packages.
        venv = work / "venv-install"
        python = new_venv(venv)
        run([*pip, "install", *no_download, "--no-deps", "--ignore-installed", "--prefix", venv, ROOT],
            what="pip install .")
        import_test(python, work, "pip install .")
        command_test(python, work, "pip install .")
        steps += 1
    except CheckFailed as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        print(f"packaging: {steps} passed, 1 failed")
        return 1
    finally:
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"packaging: {steps} passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
