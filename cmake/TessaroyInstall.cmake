# What `cmake --install` lays out (GNUInstallDirs, so --prefix and DESTDIR are honoured) and
# the Debian package that `cpack -G DEB` makes of it.

include(GNUInstallDirs)

# Reverse-DNS id shared by the desktop entry, the metainfo, the icon and the file type package.
set(TESSAROY_APP_ID "io.github.tessaroy.Tessaroy")
set(TESSAROY_HOMEPAGE "https://github.com/tessaroy/tessaroy")
set(TESSAROY_PACKAGE_MAINTAINER "The Tessaroy developers <maintainers@tessaroy.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

find_program(TESSAROY_GZIP gzip REQUIRED)
set(tessaroy_data "${PROJECT_SOURCE_DIR}/data")
set(tessaroy_generated "${PROJECT_BINARY_DIR}/install")
# Named after the package, as Debian wants it, rather than after the CMake project.
set(tessaroy_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaroy")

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

if(TARGET tessaroy)
  install(TARGETS tessaroy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES "${tessaroy_data}/${TESSAROY_APP_ID}.mime.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME "${TESSAROY_APP_ID}.xml")
  install(DIRECTORY "${tessaroy_data}/icons/hicolor" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/man/tessaroy.1" "${tessaroy_generated}/tessaroy.1.gz")
  install(FILES "${tessaroy_generated}/tessaroy.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(TARGET tessaroy-convert)
  install(TARGETS tessaroy-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/man/tessaroy-convert.1"
                     "${tessaroy_generated}/tessaroy-convert.1.gz")
  install(FILES "${tessaroy_generated}/tessaroy-convert.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The GDAL driver, where Debian's GDAL looks for plugins (with the prefix /usr and the
# multiarch library folder that GNUInstallDirs gives it).
if(TARGET gdal_IMQ)
  install(TARGETS gdal_IMQ LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gdalplugins)
endif()

# The licence in Debian's machine-readable form, and the changelog Debian's tools read.
tessaroy_gzip_copy("${PROJECT_SOURCE_DIR}/dist/debian/changelog" "${tessaroy_generated}/changelog.gz")
install(FILES "${PROJECT_SOURCE_DIR}/dist/debian/copyright" "${tessaroy_generated}/changelog.gz"
        DESTINATION ${tessaroy_docdir})

# Debian package. Its dependencies are worked out by dpkg-shlibdeps from the binaries (the
# GDAL plugin brings the GDAL library's package).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tessaroy")
set(CPACK_PACKAGE_VENDOR "The Tessaroy developers")
set(CPACK_PACKAGE_CONTACT "${TESSAROY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the compressed Viking Orbiter and Voyager images of the PDS")
set(CPACK_PACKAGE_DESCRIPTION "Tessaroy opens the compressed images (.imq files) that NASA's Planetary Data
System published for the Viking Orbiter 1 and 2 missions to Mars and for
Voyager 1 and 2, and shows each picture at one screen pixel per sample. It fills missing pixels, flips,
turns, despeckles and stretches the picture, steps brightness and contrast,
browses the other files of the folder, saves BMP files, prints and lists the
label.

The package also holds tessaroy-convert, which converts whole volumes of
pictures to BMP, PNG or PGM on the command line, or to PDS3, FITS or TIFF
with the facts of their labels, and a GDAL driver plugin, through which
GDAL, QGIS, rasterio and other tools built on GDAL read .imq files in place.")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSAROY_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tessaroy-convert opens cfitsio only to write FITS files, out of dpkg-shlibdeps' sight.
if(TESSAROY_CFITSIO_PACKAGE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TESSAROY_CFITSIO_PACKAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/build-[^/]*/" "/\\\\.git/")
include(CPack)
