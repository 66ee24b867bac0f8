// cfitsio, opened when the first FITS file is written rather than when the program
// starts: cfitsio brings libcurl and its dozens of libraries along, and mapping them cost
// every conversion, FITS or not, several times what writing a picture costs.
#pragma once

#include <fitsio.h>

#include <string>

namespace tessaroy::cli {

// The cfitsio functions the FITS writer calls, under their long names.
struct FitsLibrary {
  decltype(&ffimem) create_memfile;
  decltype(&ffcrim) create_img;
  decltype(&ffpkls) write_key_longstr;
  decltype(&ffplsw) write_key_longwarn;
  decltype(&ffprec) write_record;
  decltype(&ffpkyj) write_key_lng;
  decltype(&ffphis) write_history;
  decltype(&ffpcom) write_comment;
  decltype(&ffppr) write_img;
  decltype(&ffghadll) get_hduaddrll;
  decltype(&ffclos) close_file;
  decltype(&ffgerr) get_errstatus;
  decltype(&fits_is_reentrant) is_reentrant;
};

// The library, opened once for the whole run (any thread may ask); nullptr with `error`
// set when it is not installed or lacks a function.
const FitsLibrary* OpenFitsLibrary(std::string& error);

}  // namespace tessaroy::cli
