# What `cmake --install` lays out (GNUInstallDirs, so --prefix and DESTDIR are honoured) and
# the Debian packages that `cpack -G DEB` makes of it: one a component, each with what it
# alone needs.
#
#   viewer   tessaroy           the Qt viewer, its menu entry, file type, icons and page
#   convert  tessaroy-convert   the command-line converter: neither Qt nor GDAL
#   gdal     libgdal-imq        the GDAL driver plugin (named as Debian names GDAL's
#                               plugin packages, libgdal-grass): libgdal, no Qt

include(GNUInstallDirs)

# Reverse-DNS id shared by the desktop entry, the metainfo, the icon and the file type package.
set(TESSAROY_APP_ID "io.github.tessaroy.Tessaroy")
set(TESSAROY_HOMEPAGE "https://github.com/tessaroy/tessaroy")
set(TESSAROY_PACKAGE_MAINTAINER "The Tessaroy developers <maintainers@tessaroy.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

find_program(TESSAROY_GZIP gzip REQUIRED)
set(tessaroy_data "${PROJECT_SOURCE_DIR}/data")
set(tessaroy_generated "${PROJECT_BINARY_DIR}/install")
# The Debian package of each component.
set(TESSAROY_VIEWER_PACKAGE "tessaroy")
set(TESSAROY_CONVERT_PACKAGE "tessaroy-convert")
set(TESSAROY_GDAL_PACKAGE "libgdal-imq")

# Manual pages and the changelog are installed compressed, as Debian lays them out; the
# copies are made at configure time so an install never depends on which targets were built.
# -n keeps the name and time out of the header, so the package is reproducible.
function(tessaroy_gzip_copy source destination)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${TESSAROY_GZIP}" -9 -n -c "${source}"
                  OUTPUT_FILE "${destination}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The licence in Debian's machine-readable form and the changelog Debian's tools read, in
# the documentation folder of each package (named after the package, as Debian wants it).
tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/dist/debian/changelog" "${tessaroy_generated}/changelog.gz")
function(tessaroy_install_package_docs component package)
  install(FILES "${PROJECT_SOURCE_DIR}/dist/debian/copyright" "${tessaroy_generated}/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

set(tessaroy_components "")
if(TARGET tessaroy)
  list(APPEND tessaroy_components viewer)
  install(TARGETS tessaroy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT viewer)
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT viewer)
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT viewer)
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.mime.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME "${TESSAROY_APP_ID}.xml" COMPONENT viewer)
  install(DIRECTORY "${tessaroy_data}/icons/hicolor" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT viewer)
  tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/man/tessaroy.1" "${tessaroy_generated}/tessaroy.1.gz")
  install(FILES "${tessaroy_generated}/tessaroy.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT viewer)
  tessaroy_install_package_docs(viewer ${TESSAROY_VIEWER_PACKAGE})
endif()

if(TARGET tessaroy-convert)
  list(APPEND tessaroy_components convert)
  install(TARGETS tessaroy-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT convert)
  tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/man/tessaroy-convert.1"
                     "${tessaroy_generated}/tessaroy-convert.1.gz")
  install(FILES "${tessaroy_generated}/tessaroy-convert.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT convert)
  tessaroy_install_package_docs(convert ${TESSAROY_CONVERT_PACKAGE})
endif()

# The GDAL driver, where Debian's GDAL looks for plugins (with the prefix /usr and the
# multiarch library folder that GNUInstallDirs gives it).
if(TARGET gdal_IMQ)
  list(APPEND tessaroy_components gdal)
  install(TARGETS gdal_IMQ LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gdalplugins COMPONENT gdal)
  tessaroy_install_package_docs(gdal ${TESSAROY_GDAL_PACKAGE})
endif()

# The Debian packages, one a component. Their library dependencies are worked out by
# dpkg-shlibdeps from each package's own binaries, so the viewer's brings Qt, the plugin's
# libgdal, and the converter's neither.
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tessaroy_components})
set(CPACK_PACKAGE_NAME "tessaroy")
set(CPACK_PACKAGE_VENDOR "The Tessaroy developers")
set(CPACK_PACKAGE_CONTACT "${TESSAROY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE "tessaroy")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSAROY_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME "${TESSAROY_VIEWER_PACKAGE}")
set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION "graphics")
# The viewer shows one picture at a time; converting whole volumes is the converter's job.
set(CPACK_DEBIAN_VIEWER_PACKAGE_RECOMMENDS "${TESSAROY_CONVERT_PACKAGE}")
set(CPACK_DEBIAN_VIEWER_DESCRIPTION "viewer for the compressed Viking and Voyager images of the PDS
Tessaroy opens the compressed images (.imq files) that NASA's Planetary Data
System published for the Viking Orbiter 1 and 2 and Voyager missions and shows
each picture at one screen pixel per sample. It fills missing pixels, flips,
turns, despeckles and stretches the picture, steps brightness and contrast,
browses the other files of the folder, saves BMP files, prints and lists the
label. Display scales (log, sqrt, asinh, equalize and more, with zscale or
percentage limits) and an export to PNG, TIFF, FITS and PDS3 help take the
pictures on into other tools.
.
The command-line converter is in the package tessaroy-convert, the GDAL
driver plugin in libgdal-imq.")

set(CPACK_DEBIAN_CONVERT_PACKAGE_NAME "${TESSAROY_CONVERT_PACKAGE}")
set(CPACK_DEBIAN_CONVERT_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_CONVERT_DESCRIPTION "converter for the compressed Viking and Voyager images of the PDS
tessaroy-convert converts the compressed images (.imq files) that NASA's
Planetary Data System published for the Viking Orbiter 1 and 2 and Voyager
missions, one file or whole volumes, to BMP, PNG or PGM, or to PDS3, FITS or
TIFF with the facts of their labels, and lists a volume's pictures as a table.
It needs no graphical environment.")
# tessaroy-convert, and the viewer's Export, open cfitsio only to write FITS files, out of
# dpkg-shlibdeps' sight.
if(TESSAROY_CFITSIO_PACKAGE)
  set(CPACK_DEBIAN_CONVERT_PACKAGE_DEPENDS "${TESSAROY_CFITSIO_PACKAGE}")
  set(CPACK_DEBIAN_VIEWER_PACKAGE_DEPENDS "${TESSAROY_CFITSIO_PACKAGE}")
endif()

set(CPACK_DEBIAN_GDAL_PACKAGE_NAME "${TESSAROY_GDAL_PACKAGE}")
set(CPACK_DEBIAN_GDAL_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_GDAL_DESCRIPTION "GDAL driver for the compressed Viking and Voyager images of the PDS
This plugin adds the IMQ raster driver to GDAL, so that GDAL's programs, QGIS,
rasterio and everything else built on GDAL read the compressed images (.imq
files) that NASA's Planetary Data System published for the Viking Orbiter and
Voyager missions in place, with their labels as metadata (json:PDS, as GDAL's
PDS driver gives it) and the lines a damaged file lacks masked out.")

set(CPACK_SOURCE_IGNORE_FILES "/build/" "/build-[^/]*/" "/\\\\.git/")
include(CPack)
