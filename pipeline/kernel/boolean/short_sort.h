#pragma once
// Sorting the short lists the boolean keeps per vertex (the few triangles or edges at it), where std::sort's
// set-up costs more than the sort.
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace kernel::boolean {

// Sorts [first, last) by `less`, by insertion where it holds a few items. Items that neither orders may come
// out in any order, as from std::sort.
template <typename Iterator, typename Less>
void sortShort(Iterator first, Iterator last, Less less) {
  if (last - first > 16) return std::sort(first, last, less);
  for (Iterator i = first; i != last; ++i) {
    auto item = std::move(*i);
    Iterator j = i;
    for (; j != first && less(item, *std::prev(j)); --j) *j = std::move(*std::prev(j));
    *j = std::move(item);
  }
}

template <typename Iterator>
void sortShort(Iterator first, Iterator last) {
  sortShort(first, last, std::less<>());
}

}  // namespace kernel::boolean
