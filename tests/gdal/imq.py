#!/usr/bin/env pytest
###############################################################################
# Project:  Tessaroy
# Purpose:  Test read functionality of the IMQ driver (PDS compressed images of
#           Viking Orbiter and Voyager), in the manner of GDAL's autotest/gdrivers.
###############################################################################
"""The plugin as GDAL's Python bindings see it: the samples' pictures and metadata, the
label as json:PDS against GDAL's own PDS driver, the mask and NoData of a cut file, what
is kept in .aux.xml, what is refused, and what opening costs: the bytes and requests of
other formats with the plugin installed, and the label-only open of our own files."""
import contextlib
import hashlib
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import numpy
import pytest
from osgeo import gdal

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
# The Viking sample cut in its picture: lines 0 to 651 are in the file.
CUT_BYTES = 300000
CUT_LINES_IN_FILE = 652


@contextlib.contextmanager
def quiet_errors():
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    try:
        yield
    finally:
        gdal.PopErrorHandler()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def label_records(data):
    """The label's records of an .imq file, to END, as text without line ends."""
    records, at = [], 0
    while at + 2 <= len(data):
        n = data[at] | data[at + 1] << 8
        record = data[at + 2:at + 2 + n]
        at += 2 + n + (n & 1)
        records.append(record.decode("latin-1").rstrip("\r\n"))
        if record.strip() == b"END":
            break
    return records


def cut_viking(samples, folder):
    path = os.path.join(folder, "cut.imq")
    with open(path, "wb") as f:
        f.write(read_bytes(os.path.join(samples, "F429A13.IMQ"))[:CUT_BYTES])
    return path


def write_pds3(path, label_lines, picture):
    """An uncompressed PDS3 file in fixed records of the picture's width, as GDAL's PDS
    driver reads it: `label_lines` (without ^IMAGE, LINES and LINE_SAMPLES), then the rows."""
    height, width = picture.shape
    lines = ["PDS_VERSION_ID = PDS3", "RECORD_TYPE = FIXED_LENGTH", f"RECORD_BYTES = {width}"]
    lines += label_lines
    lines += ["OBJECT = IMAGE", f"  LINES = {height}", f"  LINE_SAMPLES = {width}",
              "  SAMPLE_TYPE = UNSIGNED_INTEGER", "  SAMPLE_BITS = 8", "END_OBJECT = IMAGE", "END"]
    label_records_count = 1
    while True:
        text = "\r\n".join(lines[:1] + [f"LABEL_RECORDS = {label_records_count}",
                                        f"^IMAGE = {label_records_count + 1}"] + lines[1:]) + "\r\n"
        if len(text) <= label_records_count * width:
            break
        label_records_count += 1
    with open(path, "wb") as f:
        f.write(text.encode("latin-1").ljust(label_records_count * width, b" "))
        f.write(picture.tobytes())


###############################################################################
# The driver and the samples


def test_imq_driver_capabilities(imq_driver):
    md = imq_driver.GetMetadata()
    assert md[gdal.DMD_LONGNAME] == "PDS compressed image (Viking Orbiter, Voyager)"
    assert md[gdal.DMD_EXTENSION] == "imq"
    assert md[gdal.DCAP_RASTER] == "YES"
    assert md[gdal.DCAP_VIRTUALIO] == "YES"
    assert gdal.DCAP_CREATE not in md and gdal.DCAP_CREATECOPY not in md


@pytest.mark.parametrize("name", SAMPLES)
def test_imq_sample(samples, name):
    width, height, digest, spacecraft, target, image_time = SAMPLES[name]
    ds = gdal.Open(os.path.join(samples, name))
    assert ds.GetDriver().ShortName == "IMQ"
    assert (ds.RasterXSize, ds.RasterYSize, ds.RasterCount) == (width, height, 1)
    band = ds.GetRasterBand(1)
    assert band.DataType == gdal.GDT_Byte
    assert band.GetColorInterpretation() == gdal.GCI_GrayIndex
    assert band.GetNoDataValue() == 0
    assert band.GetMaskFlags() == gdal.GMF_PER_DATASET
    assert hashlib.sha256(band.ReadAsArray().tobytes()).hexdigest() == digest
    assert (band.GetMaskBand().ReadAsArray() == 255).all()

    md = ds.GetMetadata()
    assert (md["SPACECRAFT_NAME"], md["TARGET_NAME"], md["IMAGE_TIME"]) == (spacecraft, target, image_time)
    assert md["EXPOSURE_DURATION"].endswith(" <SECONDS>")
    # Descriptive keywords only: no record bookkeeping, no pointers, no SFDU line, nothing
    # of the label's objects.
    for key in md:
        assert key not in ("RECORD_TYPE", "RECORD_BYTES", "FILE_RECORDS", "LABEL_RECORDS", "PDS_VERSION_ID")
        assert not key.startswith("^") and "SFDU" not in key + md[key]
        assert key not in ("ENCODING_TYPE", "LINES", "LINE_SAMPLES", "CHECKSUM")
    assert ds.GetMetadata("IMAGE_STRUCTURE") == {"COMPRESSION": "HUFFMAN_FIRST_DIFFERENCE"}
    assert ds.GetMetadataItem("STATE", "IMQ") == "ok"
    assert ds.GetMetadataItem("PROBLEMS", "IMQ") is None
    assert ds.GetFileList() == [os.path.join(samples, name)]


def test_imq_label_text_is_one_item(samples):
    """The label's text is one item, LABEL, whatever "=" it holds."""
    path = os.path.join(samples, "c0896631.imq")
    ds = gdal.Open(path)
    items = ds.GetMetadata_List("IMQ")
    label = [item for item in items if item.startswith("LABEL=")]
    assert len(label) == 1
    text = ds.GetMetadataItem("LABEL", "IMQ")
    assert label[0] == "LABEL=" + text
    assert text.splitlines() == label_records(read_bytes(path))
    info = gdal.Info(path, format="json", extraMDDomains=["IMQ"])
    assert info["metadata"]["IMQ"]["LABEL"] == text


###############################################################################
# json:PDS


def test_imq_json_pds_as_gdal_pds_driver_gives_it(samples, tmp_folder):
    """The Viking label as json:PDS is what GDAL's PDS driver gives for the same label in an
    uncompressed PDS3 file (which opens with PDS_VERSION_ID and cannot name ENCODING_TYPE)."""
    path = os.path.join(samples, "F429A13.IMQ")
    records = label_records(read_bytes(path))
    pds3 = os.path.join(tmp_folder, "viking_pds3.img")
    text = "\r\n".join(["PDS_VERSION_ID = PDS3"] + [r for r in records[1:] if "ENCODING_TYPE" not in r]) + "\r\n"
    with open(pds3, "wb") as f:
        f.write(text.encode("latin-1") + bytes(1204 * 2200))
    theirs = json.loads(gdal.OpenEx(pds3, allowed_drivers=["PDS"]).GetMetadata_List("json:PDS")[0])
    ours = json.loads(gdal.Open(path).GetMetadata_List("json:PDS")[0])
    assert ours["IMAGE"].pop("ENCODING_TYPE") == "HUFFMAN_FIRST_DIFFERENCE"
    del theirs["PDS_VERSION_ID"]
    assert ours == theirs
    assert list(ours) == list(theirs)


def test_imq_json_pds_nesting_and_values(samples):
    path = os.path.join(samples, "c0896631.imq")
    label = json.loads(gdal.Open(path).GetMetadata_List("json:PDS")[0])
    assert "SFDU_LABEL" not in json.dumps(label)
    assert label["^IMAGE"] == 62 and label["RECORD_BYTES"] == 836
    assert label["EXPOSURE_DURATION"] == {"value": 2.88, "unit": "SECONDS"}
    assert label["IMAGE_NUMBER"] == 8966.31  # a comment after it, never closed, left out
    assert label["NOTE"] == "ROUTINE MULTISPECTRAL ATMOSPHERIC LONGITUDE COVERAGE 5 FRAME"
    assert label["IMAGE_ID"] == "'0369N2-081'"  # a symbol keeps its quotes, as GDAL's PDS driver keeps them
    image = label["IMAGE"]
    assert image["_type"] == "object"
    assert (image["LINES"], image["LINE_SAMPLES"], image["LINE_SUFFIX_BYTES"]) == (800, 800, 36)
    assert image["SAMPLE_BIT_MASK"] == "2#11111111#"
    assert image["^LINE_SUFFIX_STRUCTURE"] == "'LINESUFX.LBL'"


###############################################################################
# Lines the file does not hold: mask, NoData and statistics


def test_imq_cut_file_mask_and_nodata(samples, tmp_folder):
    path = cut_viking(samples, tmp_folder)
    with quiet_errors():
        ds = gdal.Open(path)
        band = ds.GetRasterBand(1)
        picture = band.ReadAsArray()
    mask = band.GetMaskBand().ReadAsArray()
    assert band.GetMaskFlags() == gdal.GMF_PER_DATASET
    assert (mask[:CUT_LINES_IN_FILE] == 255).all() and (mask[CUT_LINES_IN_FILE:] == 0).all()
    assert (picture[CUT_LINES_IN_FILE:] == 0).all()
    whole = gdal.Open(os.path.join(samples, "F429A13.IMQ")).ReadAsArray()
    assert (picture[:CUT_LINES_IN_FILE - 1] == whole[:CUT_LINES_IN_FILE - 1]).all()
    assert band.GetNoDataValue() == 0
    assert ds.GetMetadataItem("STATE", "IMQ") == "truncated,checksum-mismatch"


def test_imq_cut_file_statistics_as_pds_driver_gives_them(samples, tmp_folder):
    """NoData 0 leaves the lines the file lacks out of the statistics, as GDAL's PDS driver
    leaves them out of the same picture written as PDS3."""
    path = cut_viking(samples, tmp_folder)
    with quiet_errors():
        ds = gdal.Open(path)
        band = ds.GetRasterBand(1)
        picture = band.ReadAsArray()
        ours = band.ComputeStatistics(False)
    pds3 = os.path.join(tmp_folder, "cut_pds3.img")
    write_pds3(pds3, ["TARGET_NAME = MARS"], picture)
    pds = gdal.OpenEx(pds3, allowed_drivers=["PDS"])
    assert pds.GetRasterBand(1).GetNoDataValue() == 0
    theirs = pds.GetRasterBand(1).ComputeStatistics(False)
    assert ours == pytest.approx(theirs, rel=1e-12)
    valid = picture[:CUT_LINES_IN_FILE][picture[:CUT_LINES_IN_FILE] != 0].astype(numpy.float64)
    assert ours == pytest.approx([valid.min(), valid.max(), valid.mean(), valid.std()], rel=1e-9)


###############################################################################
# PAM: only what the user sets


def test_imq_pam_keeps_only_what_the_user_sets(samples, tmp_folder):
    path = os.path.join(tmp_folder, "F429A13.IMQ")
    shutil.copy(os.path.join(samples, "F429A13.IMQ"), path)
    # A stale .aux.xml, as an earlier version of the driver saved it, edited.
    with open(path + ".aux.xml", "w") as f:
        f.write("""<PAMDataset>
  <Metadata><MDI key="TARGET_NAME">EDITED</MDI><MDI key="IMQ_STATE">edited</MDI>
    <MDI key="USER_NOTE">mine</MDI></Metadata>
  <Metadata domain="IMQ_LABEL"><MDI key="X">edited label</MDI></Metadata>
  <Metadata domain="IMQ"><MDI key="STATE">edited</MDI></Metadata>
  <Metadata domain="json:PDS" format="json">{"TARGET_NAME": "EDITED"}</Metadata>
</PAMDataset>""")
    ds = gdal.Open(path)
    assert ds.GetMetadataItem("TARGET_NAME") == "MARS"
    assert ds.GetMetadataItem("IMQ_STATE") is None
    assert ds.GetMetadataItem("USER_NOTE") == "mine"
    assert ds.GetMetadata("IMQ_LABEL") in ({}, None)
    assert json.loads(ds.GetMetadata_List("json:PDS")[0])["TARGET_NAME"] == "MARS"
    assert ds.GetMetadataItem("STATE", "IMQ") == "ok"
    band = ds.GetRasterBand(1)
    band.ComputeStatistics(False)
    band.SetNoDataValue(7)
    ds.SetMetadataItem("OBSERVER", "me")
    with pytest.raises(RuntimeError):
        ds.SetMetadataItem("STATE", "edited", "IMQ")
    ds = None

    saved = read_bytes(path + ".aux.xml").decode()
    root = ElementTree.fromstring(saved)
    keys = {mdi.get("key") for mdi in root.iter("MDI")}
    assert {"STATISTICS_MEAN", "OBSERVER", "USER_NOTE"} <= keys
    for worked_out in ("TARGET_NAME", "SPACECRAFT_NAME", "IMQ_STATE", "STATE", "LABEL", "COMPRESSION"):
        assert worked_out not in keys, saved
    assert "json:PDS" not in saved and "IMQ_LABEL" not in saved and "SFDU" not in saved
    ds = gdal.Open(path)
    assert ds.GetRasterBand(1).GetNoDataValue() == 7
    assert ds.GetMetadataItem("OBSERVER") == "me"


###############################################################################
# Refusals


def test_imq_update_is_not_supported(samples):
    path = os.path.join(samples, "F429A13.IMQ")
    with pytest.raises(RuntimeError, match=path):
        gdal.Open(path, gdal.GA_Update)
    assert gdal.GetLastErrorNo() == gdal.CPLE_NotSupported


def test_imq_unusable_layout_fails_the_open(samples, tmp_folder):
    data = bytearray(read_bytes(os.path.join(samples, "C2064910.IMQ")))
    at = data.index(b"LINE_SAMPLES                    = 800")
    data[at:at + 37] = b"LINE_SAMPLES                    =9999"
    path = os.path.join(tmp_folder, "wide.imq")
    with open(path, "wb") as f:
        f.write(data)
    with pytest.raises(RuntimeError) as failure:
        gdal.Open(path)
    assert str(failure.value).startswith(path + ": ")
    assert "lines of 10035 values" in str(failure.value)
    assert gdal.GetLastErrorType() == gdal.CE_Failure


###############################################################################
# What opening costs


def run_python(code, env):
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def network_stats(url, with_plugin, empty_folder, read=False):
    """Opens `url` in a process of its own, with the IMQ plugin or without any plugin, and
    gives the HTTP requests and bytes GDAL's network statistics count."""
    env = dict(os.environ)
    env["CPL_VSIL_NETWORK_STATS_ENABLED"] = "YES"
    env["GDAL_DRIVER_PATH"] = os.environ["GDAL_DRIVER_PATH"] if with_plugin else empty_folder
    code = f"""
from osgeo import gdal
gdal.UseExceptions()
ds = gdal.Open({url!r})
{"ds.GetRasterBand(1).Checksum()" if read else ""}
print(gdal.NetworkStatsGetAsSerializedJSON())
"""
    stats = json.loads(run_python(code, env))
    return stats["methods"]


def other_formats(folder):
    """A TIFF, a PNG, a COG and an ISIS3 cube of the same picture, in `folder`."""
    source = gdal.GetDriverByName("MEM").Create("", 640, 480)
    source.GetRasterBand(1).WriteArray((numpy.arange(640 * 480) % 251).astype(numpy.uint8).reshape(480, 640))
    names = {"GTiff": "plain.tif", "PNG": "picture.png", "COG": "cog.tif", "ISIS3": "cube.cub"}
    for driver, name in names.items():
        gdal.GetDriverByName(driver).CreateCopy(os.path.join(folder, name), source)
    return names


def test_imq_plugin_costs_other_formats_no_request(http_folder):
    """With the plugin installed, opening another format over /vsicurl/ makes the same
    requests and downloads the same bytes as without it."""
    folder, server = http_folder
    empty = os.path.join(folder, "no-plugins")
    os.mkdir(empty)
    for driver, name in other_formats(folder).items():
        url = f"/vsicurl/{server.url}/{name}"
        assert network_stats(url, True, empty) == network_stats(url, False, empty), driver


def test_imq_open_reads_the_label_only(samples, http_folder):
    """An open over /vsicurl/ downloads the label's first bytes, not the picture; the first
    read downloads the file; no side-car file is asked for one by one."""
    folder, server = http_folder
    shutil.copy(os.path.join(samples, "F429A13.IMQ"), folder)
    size = os.path.getsize(os.path.join(folder, "F429A13.IMQ"))
    url = f"/vsicurl/{server.url}/F429A13.IMQ"
    opened = network_stats(url, True, folder)
    assert opened["GET"]["downloaded_bytes"] <= 64 * 1024 < size
    assert opened.get("HEAD", {"count": 0})["count"] <= 1
    read = network_stats(url, True, folder, read=True)
    assert read["GET"]["downloaded_bytes"] >= size


def test_imq_picture_lives_in_the_block_cache(samples):
    """The picture is decoded at the first read into GDAL's block cache, and given back
    with the dataset."""
    gdal.SetCacheMax(256 * 1024 * 1024)
    before = gdal.GetCacheUsed()
    ds = gdal.Open(os.path.join(samples, "F429A13.IMQ"))
    assert gdal.GetCacheUsed() == before
    ds.GetRasterBand(1).ReadRaster(0, 0, 1, 1)
    assert gdal.GetCacheUsed() - before >= 1204 * 1056
    ds = None
    assert gdal.GetCacheUsed() == before
