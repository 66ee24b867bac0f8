#!/usr/bin/env python3
"""The commands that README.md and the manual pages give a newcomer, run as pasted.

Usage: readme_commands_check.py readme SOURCE_DIR BUILD_DIR WORK_DIR [--gdal]
       readme_commands_check.py manual SOURCE_DIR BUILD_DIR WORK_DIR

readme: the ```sh blocks of README.md's sections "On the command line" and, with --gdal,
"Use with GDAL, QGIS and Python" and "Speed", in that order, in one bash session, as a
newcomer pastes them into one terminal at the top of the source tree. The tree is a scratch
copy of what they use (samples/ and .gitignore) with this build linked in as build/dev, so
that the README's own `export PATH=...` and `export GDAL_DRIVER_PATH=...` lines are what put
this build's converter and plugin in reach. GDAL_DRIVER_PATH is unset before the session.
Afterwards the converter must be the one of this build, GDAL_DRIVER_PATH this build's plugin
folder (with --gdal), and git must see nothing new that .gitignore does not cover, and no
sample changed.

manual: the EXAMPLES of man/tessaroy-convert.1 and man/tessaroy.1 (their .nf blocks, troff
escapes read), in one bash session in a folder holding the samples, and a copy of them in a
subfolder for the examples that read a volume's folders; this build's cli/ is first on PATH,
as an installed program would be.

Every command must exit 0. Lines are taken exactly as written, except these, which are
reported and not run:
  - a command run with sudo, which needs root;
  - a command that starts the viewer (tessaroy, scripts/run.sh, scripts/screenshot.sh), which
    needs a display and runs until its window is closed;
  - the README's build line (cmake ...): the test runs against the build it belongs to.
    Each target that line names must be a target of that build, and its preset one of
    CMakePresets.json.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

README_SECTIONS = ["On the command line", "Use with GDAL, QGIS and Python", "Speed"]
MANUALS = ["man/tessaroy-convert.1", "man/tessaroy.1"]
SANITIZER_REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:")
VIEWER_COMMANDS = {"tessaroy", "scripts/run.sh", "scripts/screenshot.sh"}


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


# ---- Reading the commands --------------------------------------------------------------

def section_text(markdown, title):
    """The text of the "## title" section, up to the next heading of that level."""
    match = re.search(r"^## " + re.escape(title) + r"[ \t]*\n(.*?)(?=^## |\Z)", markdown, re.M | re.S)
    check(match is not None, f'README.md has no section "## {title}"')
    return match.group(1)


def shell_blocks(text):
    """The bodies of the ```sh fenced blocks of a piece of Markdown."""
    return re.findall(r"^```sh[ \t]*\n(.*?)^```[ \t]*$", text, re.M | re.S)


def commands_of(block):
    """One command a line; a line ending in a backslash goes on on the next. Blank lines and
    comment lines are no commands."""
    commands = []
    pending = ""
    for line in block.splitlines():
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        line = pending + line
        pending = ""
        if line.strip() and not line.lstrip().startswith("#"):
            commands.append(line.strip())
    check(not pending, "a block ends in a line continued by a backslash: " + block)
    return commands


TROFF_ESCAPES = {"\\-": "-", "\\e": "\\", "\\(aq": "'", "\\(dq": '"', "\\&": "", "\\(ti": "~"}


def untroff(line, where):
    out = ""
    i = 0
    while i < len(line):
        if line[i] != "\\":
            out += line[i]
            i += 1
            continue
        for escape, text in TROFF_ESCAPES.items():
            if line.startswith(escape, i):
                out += text
                i += len(escape)
                break
        else:
            raise Failed(f"{where}: an escape this test cannot read in an example: {line!r}")
    return out


def manual_examples(source_dir, manual):
    """The lines of the .nf ... .fi blocks of a manual page's EXAMPLES section."""
    with open(os.path.join(source_dir, manual), encoding="utf-8") as f:
        lines = f.read().splitlines()
    commands = []
    in_examples = False
    in_block = False
    for line in lines:
        if line.startswith(".SH "):
            in_examples = line.strip() == ".SH EXAMPLES"
            continue
        if not in_examples:
            continue
        if line.strip() == ".nf":
            in_block = True
        elif line.strip() == ".fi":
            in_block = False
        elif in_block:
            check(not line.startswith("."), f"{manual}: a request inside an example: {line!r}")
            if line.strip():
                commands.append(untroff(line, manual).strip())
    check(commands, f"{manual} has no example in its EXAMPLES section")
    return commands


# ---- What is not run -------------------------------------------------------------------

def build_targets(build_dir):
    """The targets of the build, from CMake's list of their folders."""
    with open(os.path.join(build_dir, "CMakeFiles", "TargetDirectories.txt"), encoding="utf-8") as f:
        return {os.path.basename(line.strip())[:-len(".dir")] for line in f if line.strip().endswith(".dir")}


def check_build_line(command, source_dir, build_dir, gdal):
    """The README's build line: the presets it names exist and so do the targets it builds."""
    with open(os.path.join(source_dir, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    configure = {p["name"] for p in presets.get("configurePresets", [])}
    build = {p["name"] for p in presets.get("buildPresets", [])}
    targets = build_targets(build_dir)
    for part in command.split("&&"):
        words = shlex.split(part)
        check(words and words[0] == "cmake", "not a cmake command: " + part)
        if "--preset" in words:
            preset = words[words.index("--preset") + 1]
            check(preset in (build if "--build" in words else configure),
                  f"preset {preset!r} is not in CMakePresets.json: {command}")
        if "--target" in words:
            for target in words[words.index("--target") + 1:]:
                if target.startswith("-"):
                    break
                if target == "gdal_IMQ" and not gdal:
                    continue  # a build without the GDAL driver
                check(target in targets, f"{target!r} is not a target of the build: {command}")


def why_not_run(command):
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        words = command.split()
    if not words:
        return None
    if words[0] in ("sudo", "su"):
        return "needs root"
    if words[0] in VIEWER_COMMANDS:
        return "starts the viewer, which needs a display"
    if words[0] == "cmake":
        return "builds the programs: the test runs against the build it belongs to"
    return None


# ---- Running ---------------------------------------------------------------------------

def run_session(commands, cwd, env, status_path):
    """Runs the commands in one bash, each as written; returns the exit status of each run
    command (None where the session ended before it) and the session's output."""
    script = ["exec 3>" + shlex.quote(status_path), "exec </dev/null"]
    for i, command in enumerate(commands):
        script.append("printf '\\n$ %s\\n' " + shlex.quote(command))
        script.append(command)
        script.append(f"printf 'status {i} %s\\n' \"$?\" >&3")
    script.append("printf 'converter %s\\n' \"$(command -v tessaroy-convert)\" >&3")
    script.append("printf 'plugins %s\\n' \"${GDAL_DRIVER_PATH-}\" >&3")
    done = subprocess.run(["bash", "--noprofile", "--norc", "-c", "\n".join(script) + "\n"], cwd=cwd, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900, check=False)
    output = done.stdout.decode("utf-8", "replace")
    statuses = [None] * len(commands)
    finals = {}
    with open(status_path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "status":
                index, _, status = value.partition(" ")
                statuses[int(index)] = int(status)
            else:
                finals[key] = value
    return statuses, finals, output


def report(commands, skipped, statuses, output):
    print(output)
    print("---- commands")
    failures = []
    for i, command in enumerate(commands):
        if i in skipped:
            print(f"not run ({skipped[i]}): {command}")
            continue
        status = statuses[i]
        print(f"{'ok' if status == 0 else 'FAILED'} (exit {status}): {command}")
        if status != 0:
            failures.append(f"exit status {status}: {command}")
    check(not SANITIZER_REPORT.search(output), "a sanitizer reported a fault (see the output above)")
    check(not failures, "commands that failed:\n  " + "\n  ".join(failures))


def session_environment(build_dir, prepend_path):
    env = dict(os.environ)
    # The commands are to find the plugin only where the text sends them.
    env.pop("GDAL_DRIVER_PATH", None)
    for name in ("BASH_ENV", "ENV", "CDPATH"):
        env.pop(name, None)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    if prepend_path:
        env["PATH"] = os.path.join(build_dir, "cli") + os.pathsep + env.get("PATH", "")
    return env


def git(args, cwd):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
    env.update({"GIT_CONFIG_NOSYSTEM": "1", "HOME": cwd})
    done = subprocess.run(["git"] + args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)
    check(done.returncode == 0, f"git {' '.join(args)}: {done.stderr.decode('utf-8', 'replace')}")
    return done.stdout.decode("utf-8", "surrogateescape")


def fresh_folder(path):
    if os.path.lexists(path):
        shutil.rmtree(path)
    os.makedirs(path)


def check_readme(source_dir, build_dir, work_dir, gdal):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        markdown = f.read()
    commands = []
    for title in README_SECTIONS if gdal else README_SECTIONS[:1]:
        blocks = shell_blocks(section_text(markdown, title))
        check(blocks, f'the section "{title}" has no ```sh block')
        for block in blocks:
            commands += commands_of(block)
    if not gdal:
        print("This build has no GDAL plugin (or no GDAL tools): the GDAL and Speed sections are not run.")

    tree = os.path.join(work_dir, "tree")
    fresh_folder(tree)
    shutil.copytree(os.path.join(source_dir, "samples"), os.path.join(tree, "samples"))
    shutil.copy(os.path.join(source_dir, ".gitignore"), tree)
    os.makedirs(os.path.join(tree, "build"))
    os.symlink(os.path.abspath(build_dir), os.path.join(tree, "build", "dev"))
    tracked = shutil.which("git") is not None
    if tracked:
        git(["init", "-q"], tree)
        git(["add", "-A"], tree)
    else:
        print("git not found: the outputs are not checked against .gitignore")

    skipped = {}
    for i, command in enumerate(commands):
        reason = why_not_run(command)
        if reason:
            skipped[i] = reason
            if command.startswith("cmake"):
                check_build_line(command, source_dir, build_dir, gdal)
    run = [c if i not in skipped else ":" for i, c in enumerate(commands)]
    statuses, finals, output = run_session(run, tree, session_environment(build_dir, False),
                                           os.path.join(work_dir, "readme.status"))
    report(commands, skipped, statuses, output)

    converter = finals.get("converter", "")
    check(converter and os.path.realpath(converter) == os.path.realpath(os.path.join(build_dir, "cli", "tessaroy-convert")),
          f"the README's commands ran tessaroy-convert {converter!r}, not this build's")
    if gdal:
        plugins = finals.get("plugins", "")
        check(plugins and os.path.realpath(os.path.join(tree, plugins)) == os.path.realpath(os.path.join(build_dir, "gdalplugins")),
              f"the README's GDAL_DRIVER_PATH {plugins!r} is not this build's plugin folder")
    if tracked:
        untracked = git(["ls-files", "--others", "--exclude-standard"], tree)
        check(not untracked.strip(), "the commands left files that .gitignore does not cover:\n" + untracked)
        changed = git(["diff", "--name-status"], tree)
        check(not changed.strip(), "the commands changed or removed files of the tree:\n" + changed)


def check_manuals(source_dir, build_dir, work_dir):
    commands = []
    for manual in MANUALS:
        commands += manual_examples(source_dir, manual)
    folder = os.path.join(work_dir, "manual")
    fresh_folder(folder)
    samples = os.path.join(source_dir, "samples")
    os.makedirs(os.path.join(folder, "volume"))
    for name in os.listdir(samples):
        if name.lower().endswith(".imq"):
            shutil.copy(os.path.join(samples, name), folder)
            shutil.copy(os.path.join(samples, name), os.path.join(folder, "volume"))
    skipped = {i: reason for i, c in enumerate(commands) if (reason := why_not_run(c))}
    check(not any(c.startswith("cmake") for c in commands), "a manual page builds the programs")
    run = [c if i not in skipped else ":" for i, c in enumerate(commands)]
    statuses, _, output = run_session(run, folder, session_environment(build_dir, True),
                                      os.path.join(work_dir, "manual.status"))
    report(commands, skipped, statuses, output)


def main(argv):
    if len(argv) < 5 or argv[1] not in ("readme", "manual"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, source_dir, build_dir, work_dir = argv[1:5]
    os.makedirs(work_dir, exist_ok=True)
    try:
        if mode == "readme":
            check_readme(source_dir, build_dir, work_dir, "--gdal" in argv[5:])
        else:
            check_manuals(source_dir, build_dir, work_dir)
    except Failed as failure:
        print("FAILED: " + str(failure))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
