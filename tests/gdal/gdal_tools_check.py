#!/usr/bin/env python3
"""The gdal_IMQ.so plugin as its users meet it: loaded by GDAL's own programs (gdalinfo,
gdal_translate), by python3-gdal and by rasterio, from the folder GDAL_DRIVER_PATH names.

Usage: gdal_tools_check.py --list
       gdal_tools_check.py CASE SAMPLES_FOLDER FOREIGN_FOLDER WORK_FOLDER

One case a run (CTest registers each under its name); the table of cases is CASES below.
The expected pictures are the SHA-256 of the decoded bytes that samples/README.md gives,
found by independent decoders. Outputs are read back by GDAL's GTiff driver, from the raw
bytes ENVI writes, and through numpy, never by our own driver.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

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


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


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
    facts = info["metadata"][""]
    for key, value in (("SPACECRAFT_NAME", spacecraft), ("TARGET_NAME", target), ("IMAGE_TIME", image_time),
                       ("IMQ_STATE", "ok")):
        check(facts.get(key) == value, f"{key} is {facts.get(key)!r}, not {value!r}")
    label = info["metadata"]["IMQ_LABEL"]
    text = label[0] if isinstance(label, list) else next(iter(label.values()), "")
    check("ENCODING_TYPE" in text and text.rstrip().endswith("END"), "IMQ_LABEL is not the label: " + text[:200])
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


# ---- The cases ----------------------------------------------------------------------------


def case_formats(_samples, _foreign, _work):
    _, out, _ = run(["gdalinfo", "--formats"])
    check(re.search(r"^\s*IMQ -raster- \(ro?v?\): " + re.escape(LONG_NAME) + "$", out, re.M),
          "IMQ not listed:\n" + out)
    _, out, _ = run(["gdalinfo", "--format", "IMQ"])
    check("Extension(s): imq" in out or "Extension: imq" in out, "no extension imq:\n" + out)


def sample_cases(name):
    def info(samples, _foreign, _work):
        check_picture(os.path.join(samples, name), name)

    def gtiff(samples, _foreign, work):
        out = os.path.join(work, "out.tif")
        translate(os.path.join(samples, name), out, "GTiff")
        check(pixels_sha256_by_gdal(out, "GTiff") == SAMPLES[name][2], "GTiff pixels differ")

    def envi(samples, _foreign, work):
        out = os.path.join(work, "out.raw")
        translate(os.path.join(samples, name), out, "ENVI")
        with open(out, "rb") as f:
            check(sha256(f.read()) == SAMPLES[name][2], "ENVI bytes differ")

    def python(samples, _foreign, _work):
        import numpy
        import rasterio
        path = os.path.join(samples, name)
        width, height, digest = SAMPLES[name][:3]
        from osgeo import gdal
        gdal.UseExceptions()
        array = gdal.Open(path).ReadAsArray()
        check(array.shape == (height, width) and array.dtype == numpy.uint8, f"array {array.shape} {array.dtype}")
        check(sha256(array.tobytes()) == digest, "python3-gdal's array differs")
        with rasterio.open(path) as dataset:
            check(dataset.driver == "IMQ", f"rasterio used {dataset.driver}")
            check(dataset.count == 1 and dataset.dtypes == ("uint8",), f"{dataset.count} bands {dataset.dtypes}")
            check(dataset.tags()["SPACECRAFT_NAME"] == SAMPLES[name][3], f"tags {dataset.tags()}")
            band = dataset.read(1)
        check(numpy.array_equal(band, array), "rasterio's array differs from python3-gdal's")

    short = re.sub(r"\W", "_", name.split(".")[0])
    return {f"info_{short}": info, f"gtiff_{short}": gtiff, f"envi_{short}": envi, f"python_{short}": python}


def archive_cases():
    """The Voyager sample inside archives, read through GDAL's virtual file systems."""
    name = "c0896631.imq"

    def zipped(samples, _foreign, work):
        archive = os.path.join(work, "volume.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.write(os.path.join(samples, name), "VGISS/" + name)
        return f"/vsizip/{archive}/VGISS/{name}"

    def gzipped(samples, _foreign, work):
        archive = os.path.join(work, name + ".gz")
        with open(os.path.join(samples, name), "rb") as f, gzip.open(archive, "wb") as g:
            g.write(f.read())
        return f"/vsigzip/{archive}"

    def tarred(samples, _foreign, work):
        archive = os.path.join(work, "volume.tar")
        with tarfile.open(archive, "w") as t:
            t.add(os.path.join(samples, name), name)
        return f"/vsitar/{archive}/{name}"

    def reads(make):
        def case(samples, foreign, work):
            path = make(samples, foreign, work)
            check_picture(path, name)
            out = os.path.join(work, "out.raw")
            translate(path, out, "ENVI")
            with open(out, "rb") as f:
                check(sha256(f.read()) == SAMPLES[name][2], "bytes read through the archive differ")
        return case

    return {"vsizip": reads(zipped), "vsigzip": reads(gzipped), "vsitar": reads(tarred)}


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


def foreign(name):
    def make(_samples, foreign_folder):
        with open(os.path.join(foreign_folder, name), "rb") as f:
            return f.read()
    return make


def png_renamed(_samples, _foreign):
    return b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 20


def text_renamed(_samples, _foreign):
    return b"Notes on the Voyager encounters, not a picture.\n" * 400


# Damaged and foreign files under an .imq name: (make the bytes, what gdalinfo must do).
# "warns": opens with IMQ, exit 0, a "Warning" line naming the file for each problem and
# IMQ_STATE listing them; "fails": exit 1, an error naming the file and the reason;
# "declined": exit 1, GDAL recognises no format (or another driver takes it).
DAMAGED = {
    "cut_in_picture": (cut_in_picture, "warns", "truncated,checksum-mismatch"),
    "emptied_line_record": (emptied_line_record, "warns", "short-records,checksum-mismatch"),
    "emptied_histogram": (emptied_histogram, "fails", None),
    "cut_after_label": (cut_after_label, "fails", None),
    "foreign_moc_fixed_records": (foreign("moc_fixed_records.imq"), "declined", None),
    "foreign_moc_variable_records": (foreign("moc_variable_records.imq"), "declined", None),
    "foreign_halley_previous_pixel": (foreign("halley_previous_pixel.imq"), "declined", None),
    "foreign_png": (png_renamed, "declined", None),
    "foreign_text": (text_renamed, "declined", None),
}


def damaged_case(make, outcome, state):
    def case(samples, foreign_folder, work):
        path = os.path.join(work, "damaged.imq")
        with open(path, "wb") as f:
            f.write(make(samples, foreign_folder))
        status, out, err = run(["gdalinfo", path], expect_status=None)
        if outcome == "warns":
            check(status == 0, f"gdalinfo failed: {err}")
            check("Driver: IMQ/" in out, "not opened by IMQ:\n" + out)
            check(f"IMQ_STATE={state}" in out, f"IMQ_STATE is not {state}:\n" + out)
            warnings = [line for line in err.splitlines() if line.startswith("Warning")]
            check(len(warnings) == state.count(",") + 1, "warnings:\n" + err)
            check(all(f": {path}: " in line for line in warnings), "a warning does not name the file:\n" + err)
            # The damaged picture converts, with the same warnings.
            _, _, err = run(["gdal_translate", "-q", "-of", "GTiff", path, os.path.join(work, "out.tif")])
            check(err.count("Warning") == len(warnings), "gdal_translate:\n" + err)
        elif outcome == "fails":
            check(status == 1, f"gdalinfo exit status {status}:\n{out}{err}")
            check(re.search(r"^ERROR \d+: " + re.escape(path) + r": \w", err, re.M),
                  "no error naming the file and the reason:\n" + err)
        else:
            check(status == 1 or "Driver: IMQ/" not in out, "taken by IMQ:\n" + out)
            check("IMQ" not in err, "the IMQ driver spoke of a file that is not its own:\n" + err)
    return case


def cases():
    table = {"formats": case_formats}
    for name in SAMPLES:
        table.update(sample_cases(name))
    table.update(archive_cases())
    for name, (make, outcome, state) in DAMAGED.items():
        table["damaged_" + name if not name.startswith("foreign") else name] = damaged_case(make, outcome, state)
    return table


def main():
    table = cases()
    if sys.argv[1:] == ["--list"]:
        print(";".join(table))
        return 0
    if len(sys.argv) != 5 or sys.argv[1] not in table:
        print(__doc__, file=sys.stderr)
        return 2
    name, samples, foreign_folder, work = sys.argv[1:]
    work = os.path.join(work, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        table[name](samples, foreign_folder, work)
    except Failed as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    print(f"{name}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
