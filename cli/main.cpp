// tessaroy-convert: the viewer's decoder and render pipeline on the command line.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "decode/heap_block.h"

int main(int argc, char** argv) {
  tessaroy::KeepLargeBlocksInHeap();

  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessaroy::cli::RunProgram(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
