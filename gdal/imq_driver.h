// The IMQ raster driver for GDAL: Viking Orbiter and Voyager .imq files read in place by
// GDAL, QGIS, rasterio and everything else built on GDAL. Read only, one Byte band: the
// decoded picture, line 1 at the top, without corrections; the label's top-level keywords
// as metadata, the whole label in the IMQ_LABEL domain, and what is wrong with the file as
// warnings. Built as the plugin gdal_IMQ.so, whose file name makes GDAL's plugin loader
// call GDALRegister_IMQ.
#pragma once

// The long name GDAL lists the driver under.
inline constexpr char kImqDriverLongName[] = "PDS compressed image (Viking Orbiter, Voyager)";
// The metadata domain that holds the label's text, one item.
inline constexpr char kImqLabelDomain[] = "IMQ_LABEL";
// Items of the default domain beside the label's keywords: "ok" or the problems' short words
// (comma separated), and the problems in plain words.
inline constexpr char kImqStateItem[] = "IMQ_STATE";
inline constexpr char kImqProblemsItem[] = "IMQ_PROBLEMS";

extern "C" __attribute__((visibility("default"))) void GDALRegister_IMQ();
