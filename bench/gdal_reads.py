#!/usr/bin/env python3
"""What opening a file costs in reads and HTTP requests, with a GDAL plugin folder and
without any plugin: the figures of docs/performance.md's "GDAL driver" section.

Usage: gdal_reads.py PLUGIN_FOLDER [SAMPLES_FOLDER]

For a TIFF, a PNG, a COG and an ISIS3 cube (made here by GDAL's own drivers) and the Viking
sample, each opened by `gdal.Open` in a process of its own:
- the bytes read from the local file, counted by strace (read and pread64 calls on the
  file's descriptors, which strace -y names);
- over /vsicurl/ from a local HTTP server with range requests (tests/gdal/conftest.py's),
  the HEAD and GET requests and the bytes GDAL downloads, from GDAL's network statistics;
- for the Viking sample, the same for `gdalinfo` too.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gdal"))
from conftest import LocalServer  # noqa: E402

from osgeo import gdal  # noqa: E402
import numpy  # noqa: E402

gdal.UseExceptions()


def make_formats(folder):
    source = gdal.GetDriverByName("MEM").Create("", 640, 480)
    source.GetRasterBand(1).WriteArray((numpy.arange(640 * 480) % 251).astype(numpy.uint8).reshape(480, 640))
    names = {"TIFF": ("GTiff", "plain.tif"), "PNG": ("PNG", "picture.png"), "COG": ("COG", "cog.tif"),
             "ISIS3": ("ISIS3", "cube.cub")}
    for driver, name in names.values():
        gdal.GetDriverByName(driver).CreateCopy(os.path.join(folder, name), source)
    return {label: name for label, (_, name) in names.items()}


def environment(plugins):
    env = dict(os.environ)
    env["GDAL_DRIVER_PATH"] = plugins
    env["CPL_VSIL_NETWORK_STATS_ENABLED"] = "YES"
    return env


def local_bytes(path, plugins):
    log = tempfile.mktemp(suffix=".strace")
    code = f"from osgeo import gdal; gdal.UseExceptions(); gdal.Open({path!r})"
    subprocess.run(["strace", "-f", "-y", "-e", "trace=read,pread64", "-o", log, sys.executable, "-c", code],
                   env=environment(plugins), check=True, capture_output=True)
    total = 0
    pattern = re.compile(r"(?:read|pread64)\(\d+<" + re.escape(os.path.realpath(path)) + r">.*\)\s+=\s+(\d+)")
    with open(log) as f:
        for line in f:
            match = pattern.search(line)
            if match:
                total += int(match.group(1))
    os.unlink(log)
    return total


def requests(url, plugins):
    code = f"from osgeo import gdal; gdal.UseExceptions(); gdal.Open({url!r}); " \
           "print(gdal.NetworkStatsGetAsSerializedJSON())"
    out = subprocess.run([sys.executable, "-c", code], env=environment(plugins), check=True,
                         capture_output=True, text=True).stdout
    methods = json.loads(out)["methods"]
    head = methods.get("HEAD", {}).get("count", 0)
    get = methods.get("GET", {})
    return f"{head} HEAD, {get.get('count', 0)} GET, {get.get('downloaded_bytes', 0)} B"


def gdalinfo_requests(url, plugins, server):
    """gdalinfo's requests as the server saw them (the file and any side-car files)."""
    del server.log[:]
    subprocess.run(["gdalinfo", url], env=environment(plugins), check=True, capture_output=True)
    head = sum(1 for method, _, _ in server.log if method == "HEAD")
    gets = [sent for method, _, sent in server.log if method == "GET"]
    return f"{head} HEAD, {len(gets)} GET, {sum(gets)} B"


def main():
    plugins = sys.argv[1]
    samples = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "samples")
    folder = tempfile.mkdtemp(prefix="gdal-reads-")
    empty = os.path.join(folder, "no-plugins")
    os.mkdir(empty)
    server = LocalServer(folder)
    try:
        files = make_formats(folder)
        shutil.copy(os.path.join(samples, "F429A13.IMQ"), folder)
        print(f"| file | local bytes read, no plugin | with {plugins} | HTTP, no plugin | with the plugin |")
        print("|---|---|---|---|---|")
        for label, name in files.items():
            path = os.path.join(folder, name)
            url = f"/vsicurl/{server.url}/{name}"
            print(f"| {label} | {local_bytes(path, empty)} | {local_bytes(path, plugins)} | "
                  f"{requests(url, empty)} | {requests(url, plugins)} |")
        url = f"/vsicurl/{server.url}/F429A13.IMQ"
        print()
        print(f"Viking sample with the plugin: local bytes read by gdal.Open "
              f"{local_bytes(os.path.join(folder, 'F429A13.IMQ'), plugins)}; over /vsicurl/ gdal.Open "
              f"{requests(url, plugins)}, gdalinfo {gdalinfo_requests(url, plugins, server)}")
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
