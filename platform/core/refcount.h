// Intrusive reference counting for the objects the game holds through pointers and lets go of with Release().
#pragma once
#include <cstdint>

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  uint32_t AddRef() { return ++refs_; }
  // Deletes the object when the last reference goes; returns the references left.
  uint32_t Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  uint32_t RefCount() const { return refs_; }

 protected:
  virtual ~RefCounted() = default;

 private:
  uint32_t refs_ = 1;
};

// Releases and clears a held pointer; harmless on null.
template <class T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
