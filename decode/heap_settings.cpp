// The heap settings for large blocks, apart from the blocks themselves: only a program's
// main() calls this, so programs that never do link none of it.
#include "decode/heap_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaroy {

void KeepLargeBlocksInHeap() noexcept {
#if defined(__GLIBC__)
  // Blocks below the mmap threshold come from the heap: 32 MB is well above the largest
  // (FrameBuffer, under 5 MB with its alignment). The heap shrinks only when more than the
  // trim threshold lies free at its top, which a batch's workers never leave.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace tessaroy
