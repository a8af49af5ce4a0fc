// Ownership and events shared by every window part: an owner frees what it owns, in reverse
// order of creation, the way a form frees its controls, menus and action lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class TComponent;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TComponent {
 public:
  explicit TComponent(TComponent* Owner) : FOwner(Owner) {}
  virtual ~TComponent() { DestroyComponents(); }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  std::wstring Name{};
  int Tag = 0;

  // Second construction phase: runs once the most derived constructor has finished, so
  // virtual calls reach the final class (window creation needs that).
  virtual void Loaded() {}

  void Adopt(std::unique_ptr<TComponent> c) { FComponents.push_back(std::move(c)); }
  // Frees one owned component early (a dynamic menu entry, a replaced control).
  void Free(TComponent* c);

 protected:
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return FComponents; }
  void DestroyComponents() {
    while (!FComponents.empty()) FComponents.pop_back();
  }

 private:
  TComponent* FOwner;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

// Creates a component owned by Owner and completes its construction.
template <class T, class... A>
T* Make(TComponent* Owner, A&&... args) {
  auto p = std::make_unique<T>(Owner, std::forward<A>(args)...);
  T* raw = p.get();
  Owner->Adopt(std::move(p));
  raw->Loaded();
  return raw;
}

// Binds a method of a form as an event handler: OnClick = Event(this, &TfrmX::btnOKClick).
template <class F>
TNotifyEvent Event(F* self, void (F::*method)(TComponent*)) {
  return [self, method](TComponent* sender) { (self->*method)(sender); };
}

inline void TComponent::Free(TComponent* c) {
  for (auto it = FComponents.begin(); it != FComponents.end(); ++it) {
    if (it->get() == c) {
      auto keep = std::move(*it);
      FComponents.erase(it);
      return;
    }
  }
}

}  // namespace ui
