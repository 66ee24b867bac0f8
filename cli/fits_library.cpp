/*
 * Loads cfitsio at run time and hands out a table of its functions, complete or not at all. The
 * first call to OpenFitsLibrary does the loading and the lookups; later calls get the same stored
 * result, a failure included, so a failed load is not tried again.
 */
#include "cli/fits_library.h"

#include <dlfcn.h>

namespace tessaroy::cli {

namespace {

struct Opened {
  FitsLibrary library{};
  std::string error;  // empty when every function was found
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  // Keeps the first missing name: later failed lookups leave the message as it is.
  if (function == nullptr && error.empty()) error = std::string("cfitsio lacks ") + name;
  return function != nullptr;
}

Opened Open() {
  Opened opened;
  // Kept open for the rest of the run.
  void* handle = ::dlopen(TESSAROY_CFITSIO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Reading dlerror clears it, so its one answer is kept for both the test and the text.
    const char* why = ::dlerror();
    opened.error = std::string("cannot load the FITS library ") + TESSAROY_CFITSIO_SONAME + " (" +
                   (why != nullptr ? why : "not found") + ")";
    return opened;
  }
  FitsLibrary& f = opened.library;
  std::string& e = opened.error;
  Find(handle, "ffimem", f.create_memfile, e);
  Find(handle, "ffcrim", f.create_img, e);
  Find(handle, "ffpkls", f.write_key_longstr, e);
  Find(handle, "ffplsw", f.write_key_longwarn, e);
  Find(handle, "ffprec", f.write_record, e);
  Find(handle, "ffpkyj", f.write_key_lng, e);
  Find(handle, "ffphis", f.write_history, e);
  Find(handle, "ffpcom", f.write_comment, e);
  Find(handle, "ffppr", f.write_img, e);
  Find(handle, "ffghadll", f.get_hduaddrll, e);
  Find(handle, "ffclos", f.close_file, e);
  Find(handle, "ffgerr", f.get_errstatus, e);
  Find(handle, "fits_is_reentrant", f.is_reentrant, e);
  return opened;
}

}  // namespace

const FitsLibrary* OpenFitsLibrary(std::string& error) {
  static const Opened opened = Open();  // thread-safe, once
  // Overwrites the caller's string each time, leaving it empty on success.
  error = opened.error;
  return opened.error.empty() ? &opened.library : nullptr;
}

}  // namespace tessaroy::cli
