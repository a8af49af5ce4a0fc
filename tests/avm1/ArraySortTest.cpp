// Array.sort and Array.sortOn: the player's comparison order (movies trace their comparators),
// bounded work for comparators that answer inconsistently, and the flags' results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include "CaseTable.h"
#include "flash/avm1/builtins/Sort.h"

using namespace avm1test;
using flash::avm1::quickSortIndices;

namespace {

std::vector<size_t> identity(size_t n) {
  std::vector<size_t> v(n);
  std::iota(v.begin(), v.end(), size_t{0});
  return v;
}

bool isPermutation(std::vector<size_t> v) {
  std::sort(v.begin(), v.end());
  return v == identity(v.size());
}

TEST(ArraySort, ComparesInThePlayersOrder) {
  // Pivot first in every call; duplicates and a run back past the left scan included.
  const std::vector<int> values = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  const std::vector<std::pair<int, int>> want = {
      {3, 1}, {3, 4}, {3, 3}, {3, 5}, {3, 6}, {3, 2}, {3, 2}, {3, 1}, {3, 5}, {3, 4},
      {3, 9}, {3, 5}, {3, 1}, {1, 1}, {1, 2}, {1, 1}, {1, 2}, {5, 9}, {5, 3}, {5, 3},
      {5, 4}, {5, 6}, {5, 9}, {5, 5}, {5, 6}, {5, 4}, {4, 3}, {6, 5}, {6, 9}, {6, 5}};
  std::vector<std::pair<int, int>> got;
  std::vector<size_t> idx = identity(values.size());
  quickSortIndices(idx, [&](size_t a, size_t b) {
    got.emplace_back(values[a], values[b]);
    return values[a] < values[b] ? -1 : values[a] > values[b] ? 1 : 0;
  });
  EXPECT_EQ(got, want);
  EXPECT_EQ(idx, (std::vector<size_t>{3, 1, 6, 0, 9, 2, 4, 8, 7, 5}));
}

TEST(ArraySort, OrdersConsistentComparisonsWithBoundedWork) {
  std::mt19937 rng(7);
  struct Input {
    const char* name;
    std::vector<int> values;
  };
  std::vector<Input> inputs;
  for (size_t n : {0, 1, 2, 3, 17, 1000}) {
    std::vector<int> r(n);
    for (int& x : r) x = (int)(rng() % 50);
    inputs.push_back({"random with repeats", r});
  }
  std::vector<int> ordered(100000);
  std::iota(ordered.begin(), ordered.end(), 0);
  inputs.push_back({"ordered", ordered});
  inputs.push_back({"reversed", std::vector<int>(ordered.rbegin(), ordered.rend())});
  inputs.push_back({"all equal", std::vector<int>(100000, 4)});
  for (const Input& in : inputs) {
    const size_t n = in.values.size();
    std::vector<size_t> idx = identity(n);
    size_t calls = 0;
    quickSortIndices(idx, [&](size_t a, size_t b) {
      ++calls;
      return in.values[a] < in.values[b] ? -1 : in.values[a] > in.values[b] ? 1 : 0;
    });
    ASSERT_TRUE(isPermutation(idx)) << in.name;
    for (size_t k = 1; k < n; ++k) ASSERT_LE(in.values[idx[k - 1]], in.values[idx[k]]) << in.name << " at " << k;
    const double bound = 200.0 * (double)n * (std::log2((double)n + 1) + 1);
    EXPECT_LE((double)calls, bound) << in.name;
  }
}

TEST(ArraySort, InconsistentComparatorsEndWithAPermutation) {
  struct Row {
    const char* name;
    int (*answer)(size_t call, size_t a, size_t b);
  };
  const Row rows[] = {
      // Refuses every swapped element again: the player would swap the same pair for ever.
      {"alternating", [](size_t call, size_t, size_t) { return call % 2 ? 1 : -1; }},
      {"always zero", [](size_t, size_t, size_t) { return 0; }},
      {"always greater", [](size_t, size_t, size_t) { return 1; }},
      {"always less", [](size_t, size_t, size_t) { return -1; }},
      {"by call count", [](size_t call, size_t a, size_t b) { return (int)((call * 7 + a * 3 + b) % 3) - 1; }},
  };
  for (const Row& r : rows) {
    for (size_t n : {2, 5, 64, 5000}) {
      std::vector<size_t> idx = identity(n);
      size_t calls = 0;
      quickSortIndices(idx, [&](size_t a, size_t b) { return r.answer(calls++, a, b); });
      EXPECT_TRUE(isPermutation(idx)) << r.name << " n=" << n;
      EXPECT_LE((double)calls, 200.0 * (double)n * (std::log2((double)n) + 1)) << r.name << " n=" << n;
    }
  }
}

// a = [items...] in a global; the list is pushed in reverse for InitArray.
Asm makeArray(const std::vector<PV>& items) {
  Asm a;
  a.push({"a"});
  for (auto it = items.rbegin(); it != items.rend(); ++it) a.push({*it});
  a.push({(int)items.size()}).op(0x42).op(0x1D);
  return a;
}

// function f(x, y) { return x < y ? less : otherwise; }
Asm comparator(const std::string& name, int less, int otherwise) {
  Asm body;
  body.getVar("x").getVar("y").op(0x48).ifTrue("less").push({otherwise}).op(0x3E);
  body.label("less").push({less}).op(0x3E);
  Asm a;
  a.function(name, {"x", "y"}, body).op(0x17);
  return a;
}

TEST(ArraySort, FlagsAndTheirResults) {
  // a.sort(flags) traced, then a traced.
  auto sortFlags = [](const std::vector<PV>& items, int flags) {
    Asm a = makeArray(items);
    a.push({flags, 1}).getVar("a").push({"sort"}).op(0x52).trace().traceVar("a");
    return a;
  };
  // a.sort(cmp, flags) traced.
  auto sortWith = [](const std::vector<PV>& items, int less, int otherwise, int flags) {
    Asm a = makeArray(items);
    a.append(comparator("cmp", less, otherwise));
    a.push({flags, "cmp"}).op(0x1C).push({2}).getVar("a").push({"sort"}).op(0x52).trace();
    return a;
  };
  check({
      // DESCENDING turns the ascending result around rather than each comparison, which
      // decides where equal elements go.
      {"descending indices of equal elements", sortFlags({"b", "a", "b"}, 2 | 8), {"2,0,1", "b,a,b"}},
      {"ascending indices of equal elements", sortFlags({"b", "a", "b"}, 8), {"1,0,2", "b,a,b"}},
      {"unique with repeats", sortFlags({"b", "a", "b"}, 4), {"0", "b,a,b"}},
      {"unique without repeats", sortFlags({"c", "a", "b"}, 4), {"a,b,c", "a,b,c"}},
      // With a comparator, equal neighbours in the result decide, not the answers given.
      {"unique, comparator never answers 0", sortWith({"b", "a", "b"}, -1, 1, 4), {"0"}},
      {"unique, comparator always answers 0", sortWith({"a", "b", "a"}, 0, 0, 4), {"a,b,a"}},
  });
}

TEST(ArraySort, SortOnTakesFlagsPerFieldOnlyFromAMatchingArray) {
  // a = [{k: 2, n: 1}, {k: 1, n: 2}, {k: 1, n: 1}]; trace(a.sortOn(["k", "n"], options))
  auto sortOn = [](const Asm& options) {
    Asm a;
    a.push({"a"});
    a.push({"k", 1, "n", 1, 2}).op(0x43);
    a.push({"k", 1, "n", 2, 2}).op(0x43);
    a.push({"k", 2, "n", 1, 2}).op(0x43);
    a.push({3}).op(0x42).op(0x1D);
    a.append(options);
    a.push({"n", "k", 2}).op(0x42).push({2}).getVar("a").push({"sortOn"}).op(0x52).trace();
    return a;
  };
  auto list = [](const std::vector<PV>& items) {
    Asm a;
    for (auto it = items.rbegin(); it != items.rend(); ++it) a.push({*it});
    a.push({(int)items.size()}).op(0x42);
    return a;
  };
  check({
      {"per field: the first entry's RETURNINDEXEDARRAY", sortOn(list({8 | 2, 2})), {"0,1,2"}},
      {"per field: later entries only order", sortOn(list({0, 8})), {"[object Object],[object Object],[object Object]"}},
      {"an array of another length is ignored", sortOn(list({8})), {"[object Object],[object Object],[object Object]"}},
      {"one number for all fields", sortOn(Asm().push({8})), {"2,1,0"}},
      {"a number as text", sortOn(Asm().push({"8"})), {"2,1,0"}},
  });
}

TEST(ArraySort, ComparatorThatEmptiesTheArray) {
  // The elements that did not move are not stored back: they stay deleted.
  Asm body;
  body.getVar("a").push({"length", 0}).op(0x4F);
  body.getVar("x").getVar("y").op(0x48).ifTrue("less").push({1}).op(0x3E);
  body.label("less").push({-1}).op(0x3E);
  Asm a = makeArray({"a", "d", "b", "c", "e", "g", "f"});
  a.function("cmp", {"x", "y"}, body).op(0x17);
  a.push({"cmp"}).op(0x1C).push({1}).getVar("a").push({"sort"}).op(0x52).op(0x17).traceVar("a");
  check({{"emptied while sorting", a, {"undefined,b,c,d,undefined,f,g"}, 7}});
}

}  // namespace
