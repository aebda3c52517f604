// Where a row sits in a SQLite file, found in its raw pages: a b-tree page keeps its cell
// content area's start in bytes 5-6 of its header, and the row's text lies there. Shared by
// the store's page-damage test and the store_faults measurement.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace probes {

// The 1-based page whose cell content area holds `needle` (stale bytes a page keeps before
// that area after its cells moved do not count), searched outside the header page; 0 when
// none does.
inline int pageHolding(const std::string& bytes, const std::string& needle, size_t pageSize) {
  for (size_t p = 1; (p + 1) * pageSize <= bytes.size(); ++p) {
    const std::string_view page(bytes.data() + p * pageSize, pageSize);
    const size_t start = (static_cast<size_t>(static_cast<unsigned char>(page[5])) << 8) |
                         static_cast<unsigned char>(page[6]);
    if (start < pageSize && page.substr(start).find(needle) != std::string_view::npos)
      return static_cast<int>(p + 1);
  }
  return 0;
}

}  // namespace probes
