#include "decode/heap_block.h"

#include <cstring>

namespace tessaroy {

bool HeapBlock::Obtain() noexcept {
  if (data_) {
    std::memset(data_.get(), 0, size_);
    return true;
  }
  // calloc hands out fresh zero pages for blocks of this size, cheaper than a memset.
  data_.reset(static_cast<uint8_t*>(std::calloc(size_, 1)));
  return data_ != nullptr;
}

}  // namespace tessaroy
