#!/usr/bin/env python3
"""The Inspector's readout on a real X server with a real pointer.

    readout_on_x.py VIEWER FIXTURE_WRITER

The viewer runs under Xvfb on the xcb platform, with openbox and on a bare screen, at
display scales 1, 1.5 and 2, on 1366 x 768 and 1600 x 1200 screens. xdotool moves the
pointer and presses the keys; the readout is read over AT-SPI (each value label's
accessible name is its caption and its value, "Line 175"), as a screen reader hears it.

What is on the screen is the ruler: the fixture's speck (255 between samples of 1 and 2,
line 175, sample 570) is found in a screenshot, at whatever zoom and place, and the
readout must name the file's line and sample drawn on the device pixel under the pointer:
device pixel by device pixel across the speck, with the window moved by one device pixel,
and under a still pointer after a zoom (Ctrl+=), an arrow-key pan, Page Down to the next
file and F11. On the cut-short fixture a line the file does not hold reads "not in file".

Exits 77 (skipped) when Xvfb, xdotool, ImageMagick's import, dbus-run-session or Python's
pyatspi is missing; without openbox only the bare screens are tried.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
SPECK_LINE, SPECK_SAMPLE = 175, 570
# (screen, display scale, window manager)
CONFIGS = [
    ((1366, 768), "1", True),
    ((1366, 768), "2", False),
    ((1366, 768), "1.5", True),
    ((1600, 1200), "1", False),
    ((1600, 1200), "1.5", False),
    ((1600, 1200), "2", True),
]


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def background(kind, line, sample):
    """The fixtures' background level (readout_fixtures.cpp)."""
    if kind == 1:
        return 60 + (sample // 4 + line // 3) % 100
    return 100 + (sample // 5 + (2 * line) // 7) % 90


def decoded_value(kind, line, sample):
    if line == SPECK_LINE and sample in (SPECK_SAMPLE - 1, SPECK_SAMPLE, SPECK_SAMPLE + 1):
        return {SPECK_SAMPLE - 1: 1, SPECK_SAMPLE: 255, SPECK_SAMPLE + 1: 2}[sample]
    return background(kind, line, sample)


class Failure(Exception):
    pass


def wait_for(condition, timeout, step=0.1):
    """Polls `condition` until it holds (its value) or `timeout` seconds pass (None)."""
    end = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= end:
            return value or None
        time.sleep(step)


class Screen:
    """One Xvfb, perhaps with openbox, and the viewer on it."""

    def __init__(self, size, scale, wm, viewer, folder, home):
        self.size, self.scale, self.wm = size, scale, wm
        self.processes = []
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
                                 "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        if wm:
            self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            # Running once it names itself on the root window.
            wait_for(lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, text=True).stdout, 10)
        app_env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=scale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        app_env.pop("QT_ACCESSIBILITY", None)
        self.viewer = subprocess.Popen([viewer, os.path.join(folder, "a_speck.imq")], env=app_env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.viewer)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()

    def run(self, *args):
        subprocess.run(list(args), env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def key(self, name):
        self.run("xdotool", "key", name)

    def shot(self, path=None):
        """The screen as rows of RGB bytes."""
        out = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        if path:
            subprocess.run(["import", "-display", self.display, "-window", "root", path], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out

    def find_speck(self, pixels):
        """The speck's block on screen: its top-left device pixel and its side, or None."""
        width = self.size[0]
        at = pixels.find(b"\x01\x01\x01\xff\xff\xff")
        while at >= 0 and at % 3 != 0:
            at = pixels.find(b"\x01\x01\x01\xff\xff\xff", at + 1)
        if at < 0:
            return None
        first = at // 3 + 1
        x, y = first % width, first // width
        side = 0
        while x + side < width and pixels[3 * (first + side):3 * (first + side) + 3] == b"\xff\xff\xff":
            side += 1
        if pixels[3 * (first + side):3 * (first + side) + 3] != b"\x02\x02\x02":
            return None
        return x, y, side


class Readout:
    """The readout's four value labels over AT-SPI."""

    def __init__(self, pid):
        import pyatspi
        self.pyatspi = pyatspi
        self.pid = pid
        self.app = None
        self.values = None

    def find_app(self, timeout=60):
        # A bounded poll: under load the session bus and the accessibility bus behind it
        # may take many seconds to start and to register the viewer.
        def registered():
            try:
                desktop = self.pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    if app is not None and app.get_process_id() == self.pid and app.childCount > 0:
                        return app
            except Exception:
                pass
            return None
        self.app = wait_for(registered, timeout, 0.2)
        if self.app is None:
            raise Failure(f"the viewer did not appear over AT-SPI within {timeout} s")

    def find(self, predicate, root=None, timeout=10):
        def found():
            try:
                return self.pyatspi.findDescendant(root or self.app, predicate)
            except Exception:
                return None
        result = wait_for(found, timeout, 0.2)
        if result is None:
            raise Failure("not found over AT-SPI")
        return result

    def show_inspector(self):
        item = self.find(lambda o: o.getRoleName() == "menu item" and o.name == "Inspector")
        item.queryAction().doAction(0)
        panel = self.find(lambda o: o.getRoleName() == "panel" and o.name == "Readout")
        labels = [panel.getChildAtIndex(i) for i in range(panel.childCount)]
        # The value labels are the ones with a description; each is named by its caption
        # and its value.
        self.values = {}
        for label in labels:
            if not label.description:
                continue
            for caption in ("Line", "Sample", "Decoded", "Shown"):
                if label.name == caption or label.name.startswith(caption + " "):
                    self.values[caption] = label
        if len(self.values) != 4:
            raise Failure(f"the readout's value labels are not all there: {[label.name for label in labels]}")

    def read(self):
        """{caption: value text} of the readout as its accessible names give it."""
        result = {}
        for caption, label in self.values.items():
            label.clearCache()
            name = label.name
            if name != caption and not name.startswith(caption + " "):
                raise Failure(f"the {caption} label is named {name!r}")
            result[caption] = name[len(caption) + 1:]
        return result


def expect_at(screen, readout, pointer, speck, kind, first_missing, what):
    """The readout names the line and sample drawn under `pointer`, with the speck as ruler."""
    x, y, side = speck
    sample = SPECK_SAMPLE + (pointer[0] - x) // side
    line = SPECK_LINE + (pointer[1] - y) // side
    decoded = "not in file" if first_missing is not None and line >= first_missing else \
        str(decoded_value(kind, line, sample))
    wanted = {"Line": str(line), "Sample": str(sample), "Decoded": decoded}
    end = time.time() + 5
    seen = None
    while time.time() < end:
        seen = readout.read()
        if all(seen[k] == v for k, v in wanted.items()):
            return seen
        time.sleep(0.1)
    raise Failure(f"{what}: pointer at device {pointer}, speck drawn at {speck[:2]} ({side} device pixels a "
                  f"sample): wanted {wanted}, the readout says {seen}")


def wait_speck(screen, what, timeout=10, shots=None, moved_from=None):
    """The speck once it stands still; with `moved_from`, once it has left that place (or,
    for a change that need not move it, after two seconds without a move)."""
    if moved_from is not None:
        wait_for(lambda: screen.find_speck(screen.shot()) not in (None, moved_from), 2)
    end = time.time() + timeout
    while time.time() < end:
        speck = screen.find_speck(screen.shot())
        if speck:
            time.sleep(0.3)
            again = screen.find_speck(screen.shot(shots))
            if again == speck:
                return speck
        time.sleep(0.1)
    raise Failure(f"{what}: the speck is not on the screen")


def top_window(screen):
    """The viewer's main window."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tessaroy"], env=screen.env,
                           stdout=subprocess.PIPE, text=True).stdout.split()
    best = None
    for window in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=screen.env,
                                  stdout=subprocess.PIPE, text=True).stdout
        place = dict(line.split("=", 1) for line in geometry.split())
        if best is None or int(place["WIDTH"]) * int(place["HEIGHT"]) > best[1]:
            best = (window, int(place["WIDTH"]) * int(place["HEIGHT"]), int(place["X"]), int(place["Y"]))
    if best is None:
        raise Failure("the viewer's window is not found")
    return best[0], best[2], best[3]


def centre_on_speck(screen, readout, what, line=SPECK_LINE):
    """A click on the Inspector's overview at the speck's sample and `line` (the speck's
    own by default): the view is centred there, the speck in view."""
    overview = readout.find(lambda o: o.getRoleName() == "filler" and o.name == "Overview")
    box = overview.queryComponent().getExtents(readout.pyatspi.DESKTOP_COORDS)
    scale = float(screen.scale)
    # Over AT-SPI the places are in logical pixels.
    x = round((box.x + box.width * (SPECK_SAMPLE + 0.5) / 1140) * scale)
    y = round((box.y + box.height * (line + 0.5) / 350) * scale)
    screen.move(x, y)
    before = screen.find_speck(screen.shot())
    screen.run("xdotool", "click", "1")
    return wait_speck(screen, what, moved_from=before)


def check_config(size, scale, wm, viewer, folder, first_missing, shots_dir):
    label = f"{size[0]}x{size[1]} scale {scale} {'openbox' if wm else 'bare'}"
    home = tempfile.mkdtemp(prefix="readout-home-")
    screen = Screen(size, scale, wm, viewer, folder, home)
    shots = (lambda name: os.path.join(shots_dir, f"{label.replace(' ', '_')}_{name}.png")) if shots_dir else \
        (lambda name: None)
    try:
        readout = Readout(screen.viewer.pid)
        readout.find_app()
        readout.show_inspector()
        if not wm:
            # Without a window manager the window keeps its first small place: the whole
            # screen gives the picture room.
            window, _, _ = top_window(screen)
            screen.run("xdotool", "windowmove", window, "0", "0")
            screen.run("xdotool", "windowsize", window, str(size[0]), str(size[1]))
            wait_for(lambda: top_window(screen)[1:] == (0, 0), 3)
        screen.shot(shots("open"))
        speck = centre_on_speck(screen, readout, f"{label}, open")
        x, y, side = speck

        # On the speck, then device pixel by device pixel across it and down through it.
        screen.move(x, y)
        seen = expect_at(screen, readout, (x, y), speck, 1, None, f"{label}, on the speck")
        if seen["Shown"] != "255":
            raise Failure(f"{label}: the speck shows {seen['Shown']}")
        for dx in range(-4, 5):
            screen.move(x + dx, y)
            expect_at(screen, readout, (x + dx, y), speck, 1, None, f"{label}, across the speck")
        for dy in (-2, -1, 1, 2):
            screen.move(x, y + dy)
            expect_at(screen, readout, (x, y + dy), speck, 1, None, f"{label}, down through the speck")

        # The window one device pixel further right and down: at a display scale of 1.5 or
        # 2 an odd device offset.
        window, left, top = top_window(screen)
        screen.run("xdotool", "windowmove", window, str(left + 1), str(top + 1))
        moved = wait_speck(screen, f"{label}, window moved", moved_from=speck)
        if moved[:2] != (x + 1, y + 1) and not wm:
            raise Failure(f"{label}: the window did not move by a device pixel")
        x, y, side = speck = moved
        for dx in (-1, 0, 1):
            screen.move(x + dx, y)
            expect_at(screen, readout, (x + dx, y), speck, 1, None, f"{label}, window moved by a device pixel")

        # A still pointer: the readout follows the next file (from a panned view), the zoom,
        # a pan and F11.
        pointer = (x + 3, y + 2)
        screen.move(*pointer)
        screen.run("xdotool", "click", "1")  # the keys' focus: the picture
        expect_at(screen, readout, pointer, speck, 1, None, f"{label}, before Page Down")
        screen.key("Next")
        time.sleep(0.5)
        speck = wait_speck(screen, f"{label}, next file", shots=shots("next"))
        expect_at(screen, readout, pointer, speck, 2, None, f"{label}, after Page Down")

        speck = centre_on_speck(screen, readout, f"{label}, centred again")
        x, y, side = speck
        pointer = (x + 3, y + 2)
        screen.move(*pointer)
        screen.run("xdotool", "click", "1")
        expect_at(screen, readout, pointer, speck, 2, None, f"{label}, before the zoom")
        screen.key("ctrl+equal")
        speck = wait_speck(screen, f"{label}, zoomed in", shots=shots("zoom"))
        if speck[2] <= side:
            raise Failure(f"{label}: Ctrl+= did not zoom in")
        expect_at(screen, readout, pointer, speck, 2, None, f"{label}, after Ctrl+=")
        screen.key("Left")
        speck = wait_speck(screen, f"{label}, panned", moved_from=speck)
        expect_at(screen, readout, pointer, speck, 2, None, f"{label}, after an arrow-key pan")
        screen.key("F11")
        speck = wait_speck(screen, f"{label}, full screen", shots=shots("fullscreen"), moved_from=speck)
        expect_at(screen, readout, pointer, speck, 2, None, f"{label}, after F11")
        screen.key("F11")
        # Back in its place before, where the speck may lie outside the view.
        wait_for(lambda: screen.find_speck(screen.shot()) != speck, 3)

        # The cut-short file: below its last whole line, "not in file".
        screen.key("Next")
        time.sleep(0.5)
        # Centred half way between the speck and the first missing line, so that both are in
        # view in the smallest image window.
        speck = centre_on_speck(screen, readout, f"{label}, cut file", (SPECK_LINE + first_missing) // 2)
        x, y, side = speck
        for line in (first_missing - 2, first_missing, first_missing + 2):
            at = (x, y + (line - SPECK_LINE) * side)
            if at[1] >= size[1] - 2:
                continue
            screen.move(*at)
            expect_at(screen, readout, at, speck, 1, first_missing, f"{label}, on line {line} of the cut file")
        screen.shot(shots("cut"))
        print(f"ok: {label}")
    finally:
        screen.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    viewer, writer = sys.argv[1:]
    for tool in ("Xvfb", "xdotool", "import", "dbus-run-session"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("Python's pyatspi is not installed (python3-pyatspi)")
    if os.environ.get("TESSAROY_READOUT_BUS") != "1":
        # A session bus of its own, on which the accessibility bus starts.
        env = dict(os.environ, TESSAROY_READOUT_BUS="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
    folder = tempfile.mkdtemp(prefix="readout-fixtures-")
    try:
        made = subprocess.run([writer, folder], check=True, stdout=subprocess.PIPE, text=True).stdout.split()
        first_missing = int(made[made.index("first_not_decoded") + 1])
        shots_dir = os.environ.get("TESSAROY_READOUT_SHOTS")
        failures = []
        configs = CONFIGS
        if shutil.which("openbox") is None:
            print("openbox is not installed: the bare screens only")
            configs = [config for config in CONFIGS if not config[2]]
        for size, scale, wm in configs:
            try:
                check_config(size, scale, wm, viewer, folder, first_missing, shots_dir)
            except Failure as failure:
                failures.append(str(failure))
                print(f"FAIL: {failure}")
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
