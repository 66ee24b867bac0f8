// tessaroy-convert: the viewer's decoder and render pipeline on the command line.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/file_io.h"
#include "decode/heap_block.h"

int main(int argc, char** argv) {
  namespace cli = tessaroy::cli;
  cli::HoldStandardDescriptors();
  cli::RemoveTemporariesOnSignals();
  tessaroy::KeepLargeBlocksInHeap();

  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::DescriptorOutput out_buffer(STDOUT_FILENO);
  std::ostream out(&out_buffer);
  int code = cli::RunProgram(args, out, std::cerr, ::isatty(STDERR_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1);
  // Labels or sums that never reached their reader are a failure, as is any other.
  if (const int error = out_buffer.Close(); error != 0) {
    std::cerr << cli::kProgramName << ": cannot write to standard output: " << std::strerror(error) << "\n";
    if (code != cli::kExitUsage) code = cli::kExitFailed;
  }
  return code;
}
