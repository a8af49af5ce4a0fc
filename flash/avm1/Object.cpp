/*
 * Keeps properties in a vector in insertion order and, from kIndexFrom entries up, also in a hash
 * index from name (folded when lookups ignore case) to vector position. find rebuilds the index
 * lazily whenever its size disagrees with the vector. insert appends and extends the index, while
 * erase shifts later positions and so rebuilds it whole.
 */
#include "flash/avm1/Object.h"

namespace flash::avm1 {

namespace {
constexpr size_t kIndexFrom = 12;  // below this a scan is cheaper than hashing
}

void PropertyMap::reindex(bool cs) {
  index_.clear();
  if (props_.size() < kIndexFrom) return;
  for (uint32_t i = 0; i < props_.size(); ++i)
    index_.emplace(cs ? props_[i].name : foldName(props_[i].name), i);
}

Property* PropertyMap::find(const std::string& name, bool cs) {
  if (props_.size() >= kIndexFrom) {
    if (index_.size() != props_.size()) reindex(cs);
    auto it = index_.find(cs ? name : foldName(name));
    return it == index_.end() ? nullptr : &props_[it->second];
  }
  for (Property& p : props_)
    if (sameName(p.name, name, cs)) return &p;
  return nullptr;
}

Property& PropertyMap::insert(const std::string& name, bool cs, bool* created) {
  if (Property* p = find(name, cs)) {
    if (created) *created = false;
    return *p;
  }
  if (created) *created = true;
  // One counter serves every map. Zero is skipped on wraparound, since a Property that was never
  // given a serial holds zero.
  static uint32_t nextSerial = 0;
  if (++nextSerial == 0) ++nextSerial;
  props_.push_back(Property{name, {}, nullptr, nullptr, 0, false, nextSerial});
  if (props_.size() == kIndexFrom) {
    reindex(cs);
  } else if (props_.size() > kIndexFrom) {
    index_.emplace(cs ? name : foldName(name), (uint32_t)props_.size() - 1);
  }
  return props_.back();
}

bool PropertyMap::erase(const std::string& name, bool cs) {
  for (size_t i = 0; i < props_.size(); ++i) {
    if (sameName(props_[i].name, name, cs)) {
      // Later properties move down one place, so the whole index is rebuilt.
      props_.erase(props_.begin() + (ptrdiff_t)i);
      reindex(cs);
      return true;
    }
  }
  return false;
}

}  // namespace flash::avm1
