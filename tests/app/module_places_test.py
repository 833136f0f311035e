#!/usr/bin/env python3
"""The real program finds its MQTT and web modules however it is started: from
another working folder, as a renamed copy in another folder, through a symbolic
or a hard link, installed to a prefix, as a copy of the installed program, and
as an installed tree moved as a whole. A copy or a link runs the modules built
with the program it was made from (the build tree's, or the installed ones).
As root, also with /proc unmounted in a mount namespace of its own, from a
working folder below which a module is planted at the place relative to it
where the program once looked: the planted module is never loaded.

  module_places_test.py LEDBOARD CMAKE BUILD_DIR PROBE_MODULE

Each start runs on Qt's offscreen platform with a private profile holding
[MQTT] (a port nothing listens on) and [Web]; the web server answers, and
/proc/PID/maps shows from where each module was loaded.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_process import reserved_port, private_profile, wait_for  # noqa: E402

MODULES = ("ledboard-mqtt.so", "ledboard-web.so")


def answers(port):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5):
            return True
    except urllib.error.HTTPError:
        return True
    except OSError:
        return False


def loaded_modules(pid, expected_folder):
    """The folder each module was mapped from, by module name. A file that is
    the expected folder's own (the same device and inode) counts as mapped from
    there: a program in a mount namespace of its own inside a chroot (CI's) is
    shown with its path from the machine's root."""
    found = {}
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            fields = line.split(maxsplit=5)
            if len(fields) < 6:
                continue
            path, name = fields[5].strip(), os.path.basename(fields[5].strip())
            if name not in MODULES + ("probe.so",):
                continue
            major, minor = (int(part, 16) for part in fields[3].split(":"))
            try:
                own = os.stat(os.path.join(expected_folder, name))
                same = (os.major(own.st_dev), os.minor(own.st_dev), own.st_ino) == \
                    (major, minor, int(fields[4]))
            except FileNotFoundError:
                same = False
            found[name] = expected_folder if same else os.path.dirname(path)
    return found


def start(name, command, program_name, cwd, expected_folder, env_extra=None):
    """Starts command (whose argv[0] names the profile program_name), and checks
    that both modules come from expected_folder; returns a list of failures."""
    web_port, mqtt_port, udp_port = reserved_port(), reserved_port(), reserved_port()
    config, _ = private_profile(program_name, (
        f"[Data]\nport={udp_port}\n\n[MQTT]\nurl=mqtt://127.0.0.1:{mqtt_port}\n\n"
        f"[Web]\nlisten=127.0.0.1:{web_port}\n"))
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen", **(env_extra or {}))
    board = subprocess.Popen(command, cwd=cwd, env=env, stderr=subprocess.PIPE, text=True)
    failures = []
    try:
        try:
            wait_for(lambda: answers(web_port) or board.poll() is not None, 30, "the web server")
        except AssertionError:
            pass
        if board.poll() is not None:
            failures.append(f"{name}: ended with status {board.returncode}")
        elif not answers(web_port):
            failures.append(f"{name}: the web server does not answer")
        else:
            found = loaded_modules(board.pid, expected_folder)
            for module in MODULES:
                if found.get(module) != expected_folder:
                    failures.append(f"{name}: {module} loaded from {found.get(module)}, "
                                    f"not {expected_folder}")
            if "probe.so" in found or any(folder != expected_folder for folder in found.values()):
                failures.append(f"{name}: a module from elsewhere was loaded: {found}")
    finally:
        if board.poll() is None:
            board.send_signal(signal.SIGTERM)
            try:
                board.wait(timeout=20)
            except subprocess.TimeoutExpired:
                board.kill()
                board.wait()
        errors = board.stderr.read()
        shutil.rmtree(config, ignore_errors=True)
    for line in errors.splitlines():
        if " is off" in line or "not loaded" in line or "no ledboard-" in line:
            failures.append(f"{name}: said: {line}")
    print(f"{name}: {'FAILED' if failures else 'modules from ' + expected_folder}")
    return failures


def main():
    ledboard, cmake, build, probe = sys.argv[1:5]
    ledboard, build = os.path.realpath(ledboard), os.path.realpath(build)
    build_modules = os.path.realpath(os.path.join(build, "lib", "ledboard", "modules"))
    work = os.path.realpath(tempfile.mkdtemp(prefix="ledboard-module-places-"))
    # A hard link must lie on the program's own file system: in a folder beside it.
    beside = tempfile.mkdtemp(prefix="module-places-", dir=os.path.dirname(ledboard))
    failures = []
    try:
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        shop = os.path.join(elsewhere, "shopboard")
        shutil.copy2(ledboard, shop)
        link = os.path.join(elsewhere, "linkboard")
        os.symlink(ledboard, link)
        hard = os.path.join(beside, "hardboard")
        os.link(ledboard, hard)
        cases = [
            ("the build tree's program from another working folder", [ledboard], ledboard, work),
            ("a renamed copy in another folder", [shop], shop, work),
            ("a renamed copy started as ./shopboard", ["./shopboard"], shop, elsewhere),
            # The profile follows the name of the program a link leads to.
            ("a symbolic link in another folder", [link], ledboard, work),
            ("a hard link", [hard], hard, work),
        ]
        for name, command, program, cwd in cases:
            failures += start(name, command, program, cwd, build_modules)

        # Installed to a prefix (a relative one, from the working folder). As the
        # only component, so that the build folder's install_manifest.txt, the
        # list of the developer's own last install, stays as it is.
        install = subprocess.run([cmake, "--install", build, "--prefix", "prefix", "--strip",
                                  "--component", "Unspecified"],
                                 cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if install.returncode != 0:
            print(install.stdout)
            failures.append(f"cmake --install exited with {install.returncode}")
        else:
            prefix = os.path.join(work, "prefix")
            installed = os.path.join(prefix, "bin", "ledboard")
            modules = subprocess.run(["find", prefix, "-name", "ledboard-web.so"],
                                     stdout=subprocess.PIPE, text=True, check=True).stdout.split()
            installed_modules = os.path.dirname(modules[0]) if modules else "(none installed)"
            with open(installed, "rb") as f:
                program = f.read()
            # A sanitizer's instrumentation keeps the compiler's own paths (no
            # package is made from such a build); the ordinary build must not.
            instrumented = b"__asan_init" in program or b"__tsan_init" in program
            if not instrumented and os.path.realpath(build).encode() in program:
                failures.append("the installed program names the build folder")
            copy = os.path.join(elsewhere, "installedcopy")
            shutil.copy2(installed, copy)
            failures += start("the installed program", [installed], installed, work, installed_modules)
            failures += start("a renamed copy of the installed program", [copy], copy, work,
                              installed_modules)
            # Moved as a whole: the recorded folder is gone, the one beside the program is there.
            moved = os.path.join(work, "moved")
            os.rename(prefix, moved)
            failures += start("the installed tree moved as a whole",
                              [os.path.join(moved, "bin", "ledboard")],
                              os.path.join(moved, "bin", "ledboard"), work,
                              installed_modules.replace(prefix, moved, 1))

        # No /proc: a module planted where a relative folder would lead is not loaded.
        if os.geteuid() == 0 and shutil.which("unshare"):
            planted = os.path.join(work, "planted")
            os.makedirs(os.path.join(planted, "lib", "ledboard", "modules"))
            os.makedirs(os.path.join(planted, "bin"))
            for module in MODULES:
                shutil.copy(probe, os.path.join(planted, "lib", "ledboard", "modules", module))
            loads = os.path.join(work, "probe-loads")
            # A root that is no mount point (CI's chroot) cannot be made
            # private, so only /proc is, before it goes: its removal then
            # reaches no other namespace.
            script = 'mount --make-private /proc && umount -l /proc && exec "$0"'
            failures += start("no /proc, a module planted relative to the working folder",
                              ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c",
                               script, ledboard], ledboard,
                              os.path.join(planted, "bin"), build_modules,
                              {"LEDBOARD_PROBE_LOADS": loads})
            if os.path.exists(loads):
                with open(loads) as f:
                    failures.append(f"the planted module ran its constructor: {f.read().strip()}")
        else:
            print("not root: the start without /proc is left out")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(beside, ignore_errors=True)
        try:
            os.remove(os.path.join(build, "install_manifest_Unspecified.txt"))
        except FileNotFoundError:
            pass
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
