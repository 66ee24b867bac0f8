// The IMQ raster driver for GDAL: Viking Orbiter and Voyager .imq files read in place by
// GDAL, QGIS, rasterio and everything else built on GDAL. Read only, one Byte band: the
// decoded picture, line 1 at the top, without corrections; lines the file does not hold
// read as 0, which is the band's NoData, and are masked out by a per-dataset mask.
// Metadata: the label's descriptive keywords in the default domain, the whole label as JSON
// in json:PDS (as GDAL's PDS driver gives it), its text and what the decode found in the
// IMQ domain. Built as the plugin gdal_IMQ.so, whose file name makes GDAL's plugin loader
// call GDALRegister_IMQ. docs/gdal_imq.rst is the driver's page.
#pragma once

// The long name GDAL lists the driver under.
inline constexpr char kImqDriverLongName[] = "PDS compressed image (Viking Orbiter, Voyager)";
// The label as JSON, nested as GDAL's PDS driver nests it.
inline constexpr char kImqJsonDomain[] = "json:PDS";
// The driver's own domain: the label's text (LABEL) and, worked out by decoding the file
// when they are first asked for, STATE ("ok", or the problems' short words separated by
// commas) and PROBLEMS (the problems in plain words).
inline constexpr char kImqDomain[] = "IMQ";
inline constexpr char kImqLabelItem[] = "LABEL";
inline constexpr char kImqStateItem[] = "STATE";
inline constexpr char kImqProblemsItem[] = "PROBLEMS";
// IMAGE_STRUCTURE's COMPRESSION item: the label's name for the coding.
inline constexpr char kImqCompression[] = "HUFFMAN_FIRST_DIFFERENCE";

extern "C" __attribute__((visibility("default"))) void GDALRegister_IMQ();
