// tessaroy-convert: the viewer's decoder and render pipeline on the command line.
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/batch.h"

int main(int argc, char** argv) {
  // Every file obtains and releases the same few large blocks (about 9 MB per worker).
  // Kept in the heap rather than handed back to the system after each file, they are
  // not faulted in afresh for the next one; in a batch that is most of the time spent.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessaroy::cli::RunProgram(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
