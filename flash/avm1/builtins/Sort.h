// The order in which Array.sort and Array.sortOn compare elements.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace flash::avm1 {

// The player's own quicksort, kept comparison for comparison because movies can watch it
// through their comparator: the first element of a range is the pivot, the left scan stops
// at an element not below it, the right scan passes elements not above it (and may run back
// past the left scan), and after a swap both scans look at their swapped element again.
// `cmp(a, b)` is called with the pivot first and answers <0, 0 or >0.
//
// Comparators need not be consistent. A swap that both scans then refuse to pass may repeat
// for ever, so once a range has seen too many of them each scan is moved on by one instead.
// Ranges nested deeper than any reasonable input produces (an ordered array makes the pivot
// choice quadratic) are finished by a merge sort, so the work stays O(n log n).
template <class Cmp>
void quickSortIndices(std::vector<size_t>& v, Cmp&& cmp) {
  const size_t n = v.size();
  if (n < 2) return;
  auto mergeSort = [&](size_t lo, size_t hi) {  // [lo, hi]
    std::vector<size_t> tmp(hi - lo + 1);
    const size_t len = tmp.size();
    for (size_t width = 1; width < len; width *= 2) {
      for (size_t a = 0; a < len; a += 2 * width) {
        size_t mid = std::min(a + width, len), end = std::min(a + 2 * width, len);
        size_t i = a, j = mid, k = a;
        while (i < mid && j < end) tmp[k++] = cmp(v[lo + i], v[lo + j]) > 0 ? v[lo + j++] : v[lo + i++];
        while (i < mid) tmp[k++] = v[lo + i++];
        while (j < end) tmp[k++] = v[lo + j++];
      }
      std::copy(tmp.begin(), tmp.end(), v.begin() + (std::ptrdiff_t)lo);
    }
  };
  size_t log2n = 0;
  for (size_t m = n; m > 1; m >>= 1) ++log2n;
  const size_t maxDepth = 64 + 2 * log2n;
  struct Range {
    size_t lo, hi, depth;
  };
  std::vector<Range> todo{{0, n - 1, 0}};
  while (!todo.empty()) {
    const Range r = todo.back();
    todo.pop_back();
    if (r.hi <= r.lo) continue;
    if (r.depth > maxDepth) {
      mergeSort(r.lo, r.hi);
      continue;
    }
    const size_t lo = r.lo, hi = r.hi, pivot = v[lo];
    size_t i = lo + 1, j = hi;
    bool swapped = false;
    size_t stalls = 0;
    const size_t maxStalls = 2 * (hi - lo) + 16;
    for (;;) {
      const size_t i0 = i, j0 = j;
      while (i < j && cmp(pivot, v[i]) > 0) ++i;
      while (j > lo && cmp(pivot, v[j]) <= 0) --j;
      if (swapped && i == i0 && j == j0 && ++stalls > maxStalls) {
        // Both scans refused their swapped elements again: the comparator keeps changing its
        // answer. The player swaps once more; past a few times the range's size we stop
        // trusting it to settle.
        if (i < j) ++i;
        if (j > i) --j;
      }
      if (i >= j) break;
      std::swap(v[i], v[j]);
      swapped = true;
    }
    std::swap(v[lo], v[j]);
    // The lower range is sorted first, as the player does; pushing it last keeps it on top.
    todo.push_back({j + 1, hi, r.depth + 1});
    if (j > lo) todo.push_back({lo, j - 1, r.depth + 1});
  }
}

}  // namespace flash::avm1
