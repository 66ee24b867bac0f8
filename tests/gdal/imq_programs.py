#!/usr/bin/env pytest
###############################################################################
# Project:  Tessaroy
# Purpose:  The IMQ driver plugin in GDAL's own programs, rasterio and GDAL's
#           virtual file systems, in the manner of GDAL's autotest/utilities.
###############################################################################
"""The gdal_IMQ.so plugin as its users meet it: loaded by gdalinfo and gdal_translate, by
python3-gdal and by rasterio, from the folder GDAL_DRIVER_PATH names. The expected pictures
are the SHA-256 of the decoded bytes that samples/README.md gives, found by independent
decoders. Outputs are read back by GDAL's GTiff driver, from the raw bytes ENVI writes, and
through numpy, never by our own driver."""
import gzip
import hashlib
import json
import os
import re
import subprocess
import tarfile
import zipfile

import pytest

SAMPLES = {
    # name: (width, height, SHA-256 of the decoded picture, spacecraft, target, image time)
    "F429A13.IMQ": (1204, 1056, "ced121d7a4c6bc1189f99f20b325dcb68774987284c0a27ec5297a497c8ab7b5",
                    "VIKING_ORBITER_1", "MARS", "1977-08-20T19:19:31Z"),
    "C2064910.IMQ": (800, 800, "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300",
                     "VOYAGER_2", "EUROPA", "1979-07-09T14:14:22Z"),
    "c0896631.imq": (800, 800, "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433",
                     "VOYAGER_2", "NEPTUNE", "1989-06-05T08:54:48Z"),
    "c3495731.imq": (800, 800, "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd",
                     "VOYAGER_1", "S_RINGS", "1980-11-13T10:34:10Z"),
}
LONG_NAME = "PDS compressed image (Viking Orbiter, Voyager)"
# What a sanitizer prints when it finds a fault in the plugin.
SANITIZER_REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:")


def check(condition, message):
    assert condition, message


def run(args, expect_status=0):
    env = dict(os.environ)
    if "ASAN_OPTIONS" in env:
        # GDAL's programs free what they hold before they exit: a leak found there is the
        # plugin's. (This script's own Python is run without the leak check.)
        env["ASAN_OPTIONS"] = "detect_leaks=1"
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, check=False)
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    where = " ".join(args) + "\n--- stdout\n" + out[-3000:] + "\n--- stderr\n" + err[-3000:]
    check(done.returncode >= 0, f"ended by signal {-done.returncode}: {where}")
    check(not SANITIZER_REPORT.search(err), "a sanitizer reported a fault: " + where)
    if expect_status is not None:
        check(done.returncode == expect_status, f"exit status {done.returncode}, not {expect_status}: {where}")
    return done.returncode, out, err


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def info_json(path):
    _, out, _ = run(["gdalinfo", "-json", "-mdd", "all", path])
    return json.loads(out)


def check_picture(path, name):
    """What GDAL's programs see of a sample at `path`: driver, size, facts, the label."""
    width, height, _, spacecraft, target, image_time = SAMPLES[name]
    info = info_json(path)
    check(info["driverShortName"] == "IMQ", f"driver {info['driverShortName']}")
    check(info["size"] == [width, height], f"size {info['size']}, not {[width, height]}")
    check(len(info["bands"]) == 1 and info["bands"][0]["type"] == "Byte", f"bands {info['bands']}")
    check(info["bands"][0]["noDataValue"] == 0, f"NoData {info['bands'][0].get('noDataValue')}")
    check(info["bands"][0]["mask"]["flags"] == ["PER_DATASET"], f"mask {info['bands'][0].get('mask')}")
    facts = info["metadata"][""]
    for key, value in (("SPACECRAFT_NAME", spacecraft), ("TARGET_NAME", target), ("IMAGE_TIME", image_time)):
        check(facts.get(key) == value, f"{key} is {facts.get(key)!r}, not {value!r}")
    check(info["metadata"]["IMQ"]["STATE"] == "ok", f"STATE {info['metadata']['IMQ']}")
    text = info["metadata"]["IMQ"]["LABEL"]
    check("ENCODING_TYPE" in text and text.rstrip().endswith("END"), "LABEL is not the label: " + text[:200])
    check(info["metadata"]["json:PDS"]["IMAGE"]["ENCODING_TYPE"] == "HUFFMAN_FIRST_DIFFERENCE", "json:PDS")
    check(info["files"] == [path], f"file list {info['files']}")


def translate(source, target, fmt):
    _, _, err = run(["gdal_translate", "-q", "-of", fmt, source, target])
    check(err.strip() == "", "gdal_translate wrote: " + err)


def pixels_sha256_by_gdal(path, driver):
    from osgeo import gdal
    gdal.UseExceptions()
    dataset = gdal.Open(path)
    check(dataset.GetDriver().ShortName == driver, f"{path} read by {dataset.GetDriver().ShortName}")
    return sha256(dataset.ReadAsArray().tobytes())


# ---- The tests ------------------------------------------------------------------------


@pytest.fixture(scope="module")
def samples():
    return os.environ["TESSAROY_SAMPLES"]


@pytest.fixture(scope="module")
def foreign_folder():
    return os.environ["TESSAROY_FOREIGN"]


@pytest.fixture
def work(tmp_folder):
    return tmp_folder


def test_imq_formats():
    _, out, _ = run(["gdalinfo", "--formats"])
    check(re.search(r"^\s*IMQ -raster- \(ro?v?\): " + re.escape(LONG_NAME) + "$", out, re.M),
          "IMQ not listed:\n" + out)
    _, out, _ = run(["gdalinfo", "--format", "IMQ"])
    check("Extension(s): imq" in out or "Extension: imq" in out, "no extension imq:\n" + out)


@pytest.mark.parametrize("name", SAMPLES)
def test_imq_gdalinfo(samples, name):
    check_picture(os.path.join(samples, name), name)


@pytest.mark.parametrize("fmt", ["GTiff", "ENVI"])
@pytest.mark.parametrize("name", SAMPLES)
def test_imq_gdal_translate(samples, work, name, fmt):
    out = os.path.join(work, "out.tif" if fmt == "GTiff" else "out.raw")
    translate(os.path.join(samples, name), out, fmt)
    if fmt == "GTiff":
        check(pixels_sha256_by_gdal(out, "GTiff") == SAMPLES[name][2], "GTiff pixels differ")
    else:
        with open(out, "rb") as f:
            check(sha256(f.read()) == SAMPLES[name][2], "ENVI bytes differ")


@pytest.mark.filterwarnings("ignore:Dataset has no geotransform")
@pytest.mark.parametrize("name", SAMPLES)
def test_imq_rasterio(samples, name):
    import numpy
    import rasterio
    from osgeo import gdal
    path = os.path.join(samples, name)
    width, height, digest = SAMPLES[name][:3]
    array = gdal.Open(path).ReadAsArray()
    check(array.shape == (height, width) and array.dtype == numpy.uint8, f"array {array.shape} {array.dtype}")
    check(sha256(array.tobytes()) == digest, "python3-gdal's array differs")
    with rasterio.open(path) as dataset:
        check(dataset.driver == "IMQ", f"rasterio used {dataset.driver}")
        check(dataset.count == 1 and dataset.dtypes == ("uint8",), f"{dataset.count} bands {dataset.dtypes}")
        check(dataset.tags()["SPACECRAFT_NAME"] == SAMPLES[name][3], f"tags {dataset.tags()}")
        check(dataset.nodata == 0, f"nodata {dataset.nodata}")
        check(dataset.tags(ns="IMQ")["LABEL"].startswith(
            "NJPL1I00PDS" if name.islower() else "CCSD3ZF"), "rasterio's IMQ LABEL")
        band = dataset.read(1)
    check(numpy.array_equal(band, array), "rasterio's array differs from python3-gdal's")


ARCHIVE_SAMPLE = "c0896631.imq"


def zipped(samples, work):
    archive = os.path.join(work, "volume.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(os.path.join(samples, ARCHIVE_SAMPLE), "VGISS/" + ARCHIVE_SAMPLE)
    return f"/vsizip/{archive}/VGISS/{ARCHIVE_SAMPLE}"


def gzipped(samples, work):
    archive = os.path.join(work, ARCHIVE_SAMPLE + ".gz")
    with open(os.path.join(samples, ARCHIVE_SAMPLE), "rb") as f, gzip.open(archive, "wb") as g:
        g.write(f.read())
    return f"/vsigzip/{archive}"


def tarred(samples, work):
    archive = os.path.join(work, "volume.tar")
    with tarfile.open(archive, "w") as t:
        t.add(os.path.join(samples, ARCHIVE_SAMPLE), ARCHIVE_SAMPLE)
    return f"/vsitar/{archive}/{ARCHIVE_SAMPLE}"


@pytest.mark.parametrize("make", [zipped, gzipped, tarred], ids=["vsizip", "vsigzip", "vsitar"])
def test_imq_virtual_file_systems(samples, work, make):
    """The Voyager sample inside archives, read through GDAL's virtual file systems."""
    path = make(samples, work)
    check_picture(path, ARCHIVE_SAMPLE)
    out = os.path.join(work, "out.raw")
    translate(path, out, "ENVI")
    with open(out, "rb") as f:
        check(sha256(f.read()) == SAMPLES[ARCHIVE_SAMPLE][2], "bytes read through the archive differ")


def records(data):
    """Offsets of the records' length fields in an .imq file."""
    offsets, at = [], 0
    while at + 2 <= len(data):
        offsets.append(at)
        n = data[at] | data[at + 1] << 8
        at += 2 + n + (n & 1)
    return offsets


def viking(samples):
    with open(os.path.join(samples, "F429A13.IMQ"), "rb") as f:
        return f.read()


def cut_in_picture(samples, _foreign):
    return viking(samples)[:300000]


def emptied_line_record(samples, _foreign):
    data = viking(samples)
    at = records(data)[1499]  # record 1500: a picture line
    n = data[at] | data[at + 1] << 8
    return data[:at] + b"\0\0" + data[at + 2 + n + (n & 1):]


def emptied_histogram(samples, _foreign):
    data = viking(samples)
    starts = records(data)
    first, after = starts[61], starts[63]  # records 62 and 63: the encoding histogram
    return data[:first] + b"\0\0\0\0" + data[after:]


def cut_after_label(samples, _foreign):
    data = viking(samples)
    return data[:records(data)[60]]


def too_wide(samples, _foreign):
    with open(os.path.join(samples, "C2064910.IMQ"), "rb") as f:
        return f.read().replace(b"LINE_SAMPLES                    = 800", b"LINE_SAMPLES                    =9999", 1)


def foreign(name):
    def make(_samples, foreign_folder):
        with open(os.path.join(foreign_folder, name), "rb") as f:
            return f.read()
    return make


def png_renamed(_samples, _foreign):
    return b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 20


def text_renamed(_samples, _foreign):
    return b"Notes on the Voyager encounters, not a picture.\n" * 400


# Damaged and foreign files under an .imq name: (make the bytes, what happens, STATE).
# "warns": gdalinfo opens it from its label alone; asking for the IMQ domain decodes it,
# with a "Warning" line naming the file for each problem (once, in gdal_translate too) and
# STATE listing them; "unreadable": it opens, and gdal_translate fails with an error
# naming the file and the reason; "fails": gdalinfo fails with an error naming the file and
# the reason; "declined": GDAL recognises no format (or another driver takes it).
DAMAGED = {
    "cut_in_picture": (cut_in_picture, "warns", "truncated,checksum-mismatch"),
    "emptied_line_record": (emptied_line_record, "warns", "short-records,checksum-mismatch"),
    "emptied_histogram": (emptied_histogram, "unreadable", None),
    "cut_after_label": (cut_after_label, "unreadable", None),
    "too_wide": (too_wide, "fails", None),
    "foreign_moc_fixed_records": (foreign("moc_fixed_records.imq"), "declined", None),
    "foreign_moc_variable_records": (foreign("moc_variable_records.imq"), "declined", None),
    "foreign_halley_previous_pixel": (foreign("halley_previous_pixel.imq"), "declined", None),
    "foreign_png": (png_renamed, "declined", None),
    "foreign_text": (text_renamed, "declined", None),
}


@pytest.mark.parametrize("case", DAMAGED)
def test_imq_damaged_and_foreign(samples, foreign_folder, work, case):
    make, outcome, state = DAMAGED[case]
    path = os.path.join(work, "damaged.imq")
    with open(path, "wb") as f:
        f.write(make(samples, foreign_folder))
    status, out, err = run(["gdalinfo", path], expect_status=None)
    if outcome in ("warns", "unreadable"):
        check(status == 0, f"gdalinfo failed: {err}")
        check("Driver: IMQ/" in out, "not opened by IMQ:\n" + out)
        check(err.strip() == "", "gdalinfo spoke of the file before reading it:\n" + err)
        _, out, err = run(["gdalinfo", "-mdd", "IMQ", path])
    if outcome == "warns":
        check(f"STATE={state}" in out, f"STATE is not {state}:\n" + out)
        warnings = [line for line in err.splitlines() if line.startswith("Warning")]
        check(len(warnings) == state.count(",") + 1, "warnings:\n" + err)
        check(all(f": {path}: " in line for line in warnings), "a warning does not name the file:\n" + err)
        # The damaged picture converts, each warning said once.
        _, _, err = run(["gdal_translate", "-of", "GTiff", path, os.path.join(work, "out.tif")])
        check([line for line in err.splitlines() if line.startswith("Warning")] == warnings, "gdal_translate:\n" + err)
    elif outcome == "unreadable":
        check("STATE=unreadable" in out, "STATE:\n" + out)
        status, _, err = run(["gdal_translate", "-of", "GTiff", path, os.path.join(work, "out.tif")], expect_status=None)
        check(status == 1, f"gdal_translate exit status {status}")
        check(re.search(r"^ERROR \d+: " + re.escape(path) + r": \w", err, re.M), "no error naming the file:\n" + err)
    elif outcome == "fails":
        check(status == 1, f"gdalinfo exit status {status}:\n{out}{err}")
        check(re.search(r"^ERROR \d+: " + re.escape(path) + r": \w", err, re.M),
              "no error naming the file and the reason:\n" + err)
    else:
        check(status == 1 or "Driver: IMQ/" not in out, "taken by IMQ:\n" + out)
        check("IMQ" not in err, "the IMQ driver spoke of a file that is not its own:\n" + err)


def test_imq_statistics_of_a_cut_file(samples, work):
    """gdalinfo -stats on a cut file gives the statistics of the lines it holds, as QGIS's
    statistics of the layer do (both leave NoData out)."""
    import numpy
    from osgeo import gdal
    path = os.path.join(work, "cut.imq")
    with open(path, "wb") as f:
        f.write(cut_in_picture(samples, None))
    _, out, _ = run(["gdalinfo", "-json", "-stats", path])
    band = json.loads(out)["bands"][0]
    whole = gdal.Open(os.path.join(samples, "F429A13.IMQ")).ReadAsArray()[:652]
    valid = whole[whole != 0].astype(numpy.float64)
    check(band["mean"] == pytest.approx(valid.mean(), abs=1e-3), f"mean {band['mean']}, not {valid.mean()}")
    check(band["minimum"] == valid.min() and band["maximum"] == valid.max(), f"range {band}")
