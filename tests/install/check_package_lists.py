#!/usr/bin/env python3
"""The Debian package lists of scripts/lib/packages.sh against what CMake really looks for.

usage: check_package_lists.py SOURCE_DIR CMAKE

Each configuration a README command builds is configured from scratch in a scratch folder with
CMake's trace. Every file that the project's find calls found (and the compilers and build tool)
is looked up with dpkg; the command's list must hold that package, or a package that depends on
it. Every package a CMake error of those files names ("apt-get install ...") must be in the list
too, and every error about something not found must name one. So a list that lacks a package
fails here on any machine, not only on a new one where the build would stop.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# Command, its list in packages.sh, and the arguments it configures with (a bash expression).
CONFIGURATIONS = [
    ("scripts/render", "render_packages", '"${render_cmake_args[@]}"'),
    ("the README's build line", "build_packages", ""),
    ("scripts/pictures", "pictures_packages",
     "-DCMAKE_BUILD_TYPE=Release -DVELVETRON_TESTS=OFF -DVELVETRON_BENCH=ON -DVELVETRON_TOOLS=ON"),
]
FIND_CALLS = {"find_path", "find_library", "find_program", "find_file"}
PKG_OPTIONS = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH",
               "NO_CMAKE_ENVIRONMENT_PATH"}
INSTALL_ADVICE = re.compile(r"apt-get install ((?:[a-z0-9][a-z0-9.+-]*)(?: [a-z0-9][a-z0-9.+-]*)*)")


def bash_words(source_dir, expression):
    script = f'source scripts/lib/packages.sh; printf "%s\\n" {expression}'
    out = subprocess.run(["bash", "-c", script], cwd=source_dir, check=True,
                         capture_output=True, text=True).stdout
    return [w for w in out.split("\n") if w]


def installed_dependencies():
    """Package -> the packages it depends on, for every installed package."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Depends}, ${Pre-Depends}\n"],
                         check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        name, _, depends = line.partition("\t")
        names = set()
        for alternative in re.split(r"[,|]", depends):
            word = alternative.strip().split(" ")[0].split(":")[0]
            if word:
                names.add(word)
        table.setdefault(name, set()).update(names)
    return table


def closure(packages, dependencies):
    seen, todo = set(), list(packages)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        todo.extend(dependencies.get(name, ()))
    return seen


def owner(path):
    for candidate in (path, os.path.realpath(path)):
        result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0].split(",")[0].strip()
    return None


def cache_values(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            match = re.match(r"^([A-Za-z0-9_.+-]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def configure(source_dir, cmake, arguments):
    """Configures in a scratch folder; returns (trace entries, cache values, output)."""
    build = tempfile.mkdtemp(prefix="package-lists-")
    trace = os.path.join(build, "trace.json")
    result = subprocess.run([cmake, "-S", source_dir, "-B", build, "--trace-expand",
                             "--trace-format=json-v1", "--trace-redirect=" + trace] + arguments,
                            capture_output=True, text=True)
    entries = []
    if os.path.exists(trace):
        with open(trace) as lines:
            for line in lines:
                entry = json.loads(line)
                if "cmd" in entry:
                    entries.append(entry)
    values = cache_values(build) if os.path.exists(os.path.join(build, "CMakeCache.txt")) else {}
    subprocess.run(["rm", "-rf", build])
    return result, entries, values


def searched_path(command, args, value):
    """The file a find call found: find_path gives only the folder of the name it looked for."""
    if command != "find_path":
        return value
    names = args[2:] if len(args) > 2 and args[1] == "NAMES" else args[1:2]
    for name in names:
        if os.path.exists(os.path.join(value, name)):
            return os.path.join(value, name)
    return value


def guarded(source_dir, entry, variable):
    """Whether the file stops or speaks up when the variable is not set: if(NOT ... VARIABLE ...)
    followed by a message. A find the build goes on without is optional."""
    with open(entry["file"]) as source:
        text = source.read()
    pattern = r"if\(NOT[^)]*\b" + re.escape(variable) + r"\b[^)]*\)\s*message\("
    return re.search(pattern, text) is not None


def required_files(source_dir, entries, values):
    """(what, path, required) for everything the project's own find calls and the toolchain
    found; required is False for a find the configuration goes on without."""
    found = []
    for name in ("CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER", "CMAKE_MAKE_PROGRAM"):
        if values.get(name):
            found.append((name, values[name], True))
    for entry in entries:
        if not entry["file"].startswith(source_dir + "/"):
            continue
        command, args = entry["cmd"].lower(), entry["args"]
        where = f'{os.path.relpath(entry["file"], source_dir)}:{entry["line"]}'
        if command in FIND_CALLS:
            value = values.get(args[0], "")
            if value and not value.endswith("-NOTFOUND"):
                found.append((f"{command}({args[0]}) at {where}",
                              searched_path(command, args, value),
                              "REQUIRED" in args or guarded(source_dir, entry, args[0])))
        elif command == "find_package":
            required = "REQUIRED" in args or guarded(source_dir, entry, args[0] + "_FOUND")
            if args[0] == "PkgConfig" and values.get("PKG_CONFIG_EXECUTABLE"):
                found.append((f"find_package(PkgConfig) at {where}",
                              values["PKG_CONFIG_EXECUTABLE"], required))
            config_dir = values.get(args[0] + "_DIR", "")
            if config_dir and not config_dir.endswith("-NOTFOUND"):
                for candidate in os.listdir(config_dir):
                    if candidate.lower().endswith("config.cmake"):
                        found.append((f"find_package({args[0]}) at {where}",
                                      os.path.join(config_dir, candidate), required))
        elif command == "pkg_check_modules":
            for module in args[1:]:
                if module in PKG_OPTIONS:
                    continue
                directory = subprocess.run(
                    [values.get("PKG_CONFIG_EXECUTABLE", "pkg-config"),
                     "--variable=pcfiledir", module], capture_output=True, text=True)
                if directory.returncode == 0:
                    found.append((f"pkg_check_modules({module}) at {where}",
                                  os.path.join(directory.stdout.strip(), module + ".pc"),
                                  "REQUIRED" in args or guarded(source_dir, entry, args[0] + "_FOUND")))
        elif command == "add_subdirectory" and args[0].startswith("/usr/src/"):
            found.append((f"add_subdirectory at {where}", os.path.join(args[0], "CMakeLists.txt"),
                          True))
    return found


def advice_in(files):
    """(file, packages) for each 'apt-get install ...' in messages, and files whose not-found
    errors give none."""
    advice, silent = [], []
    for path in sorted(files):
        with open(path) as source:
            text = source.read()
        for message in re.findall(r"message\(\s*(?:FATAL_ERROR|SEND_ERROR|STATUS|WARNING)(.*?)\)\s*\n",
                                  text, re.S):
            packages = [p for m in INSTALL_ADVICE.findall(message) for p in m.split()]
            if packages:
                advice.append((path, packages))
            elif re.search(r"not found", message, re.I):
                silent.append(path)
    return advice, silent


def main():
    source_dir = os.path.realpath(sys.argv[1])
    cmake = sys.argv[2] if len(sys.argv) > 2 else "cmake"
    dependencies = installed_dependencies()
    everything = closure(bash_words(source_dir, '"${test_packages[@]}"'), dependencies)
    failures = []
    for command, list_name, expression in CONFIGURATIONS:
        listed = set(bash_words(source_dir, f'"${{{list_name}[@]}}"'))
        arguments = bash_words(source_dir, expression) if expression else []
        result, entries, values = configure(source_dir, cmake, arguments)
        if result.returncode != 0:
            failures.append(f"{command}: the configuration failed on this machine:\n"
                            + result.stdout[-2000:] + result.stderr[-2000:])
            continue
        covered = closure(listed, dependencies)
        for what, path, required in required_files(source_dir, entries, values):
            package = owner(path)
            # What the build can go without must still be installed where every test runs.
            holder, names = (covered, list_name) if required else (everything, "test_packages")
            if package is None:
                failures.append(f"{command}: {what} found {path}, which no Debian package holds")
            elif package not in holder:
                failures.append(f"{command}: {what} found {path} from {package}, which "
                                f"{names} does not hold")
        files = {e["file"] for e in entries if e["file"].startswith(source_dir + "/")}
        advice, silent = advice_in(files)
        for path, packages in advice:
            for package in packages:
                if package not in listed:
                    failures.append(f"{command}: {os.path.relpath(path, source_dir)} advises "
                                    f"apt-get install {package}, which {list_name} does not hold")
        for path in silent:
            failures.append(f"{os.path.relpath(path, source_dir)}: an error about something not "
                            "found names no Debian package")
        print(f"ok: {command}: {len(listed)} packages in {list_name}")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
