// A stable sort for the short lists a frame orders (cameras, canvases): in place and
// without the scratch buffer std::stable_sort allocates on every call.
#pragma once

#include <iterator>
#include <utility>

namespace eng {

/// Sorts [first, last) by `less`, keeping equal elements in their order. Quadratic:
/// meant for a few dozen elements at most.
template <class It, class Less>
void stableSortSmall(It first, It last, Less less) {
  if (first == last) return;
  for (It i = std::next(first); i != last; ++i) {
    auto value = std::move(*i);
    It j = i;
    while (j != first) {
      It before = std::prev(j);
      if (!less(value, *before)) break;
      *j = std::move(*before);
      j = before;
    }
    *j = std::move(value);
  }
}

}  // namespace eng
