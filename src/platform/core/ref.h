#pragma once
// Weak references: a Ref reads empty once its target is destroyed, so game code can test "still exists".
#include <cstdint>

namespace crown {

struct RefAnchor {
    class Anchored* target;
    uint32_t refs;
};

// Base of everything a Ref can point at. The anchor is made on the first Ref, so objects that are never
// referenced pay one pointer.
class Anchored {
public:
    Anchored() = default;
    Anchored(const Anchored&) {}
    Anchored& operator=(const Anchored&) { return *this; }
    ~Anchored() { detachRefs(); }

    RefAnchor* anchor() const {
        if (!anchor_) anchor_ = new RefAnchor{const_cast<Anchored*>(this), 1};
        return anchor_;
    }

protected:
    // Every Ref to this object reads empty from now on.
    void detachRefs() {
        if (!anchor_) return;
        anchor_->target = nullptr;
        if (--anchor_->refs == 0) delete anchor_;
        anchor_ = nullptr;
    }

private:
    mutable RefAnchor* anchor_ = nullptr;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : a(target ? target->anchor() : nullptr) {
        if (a) ++a->refs;
    }
    Ref(const Ref& o) : a(o.a) {
        if (a) ++a->refs;
    }
    Ref(Ref&& o) noexcept : a(o.a) { o.a = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() { release(); }

    Ref& operator=(const Ref& o) {
        if (o.a) ++o.a->refs;
        release();
        a = o.a;
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            release();
            a = o.a;
            o.a = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* target) { return *this = Ref(target); }

    T* get() const { return a && a->target ? static_cast<T*>(a->target) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Identity, not names: two refs are equal when they point at the same live object (or both are empty).
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { release(); }

private:
    void release() {
        if (a && --a->refs == 0) delete a;
        a = nullptr;
    }
    RefAnchor* a = nullptr;
};

}  // namespace crown
