// An immutable sequence that is copied in O(1) and changed in O(log n): a balanced tree of shared,
// never-modified nodes, each knowing the size of its subtree. A change copies only the nodes on
// its path; every other node stays shared with the list it came from. So a listener's next result
// is the previous one with a document inserted or removed (not a shift of every element), and the
// snapshots that still hold earlier lists keep them unchanged.
//
// The tree is a randomised search tree by position: an insertion becomes the subtree's root with
// the chance a random tree gives it, which keeps the expected depth logarithmic whatever order the
// changes come in. Lists and their copies may be read and freed on any thread; a single list object
// is changed by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace dorv::platform::docdb {

template <typename T>
class PersistentList {
  struct Node;
  using Ptr = std::shared_ptr<const Node>;
  struct Node {
    T value;
    size_t size;
    Ptr left, right;
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return path_.back()->value; }
    pointer operator->() const { return &path_.back()->value; }
    const_iterator& operator++() {
      const Node* n = path_.back();
      path_.pop_back();
      // The nodes still on the path lie after this one; its right subtree comes first.
      descendLeft(n->right.get());
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const {
      return path_.empty() ? other.path_.empty() : !other.path_.empty() && path_.back() == other.path_.back();
    }

   private:
    friend class PersistentList;
    explicit const_iterator(const Node* root) { descendLeft(root); }
    void descendLeft(const Node* n) {
      for (; n; n = n->left.get()) path_.push_back(n);
    }
    std::vector<const Node*> path_;  // the current node last, above it the ancestors still to visit
  };
  using iterator = const_iterator;
  using value_type = T;
  using size_type = size_t;

  PersistentList() = default;
  // A balanced tree of the values, in their order.
  explicit PersistentList(std::vector<T> values) { root_ = build(values, 0, values.size()); }

  size_t size() const { return sizeOf(root_); }
  bool empty() const { return !root_; }
  const T& operator[](size_t index) const {
    const Node* n = root_.get();
    for (;;) {
      const size_t left = sizeOf(n->left);
      if (index == left) return n->value;
      if (index < left) {
        n = n->left.get();
      } else {
        index -= left + 1;
        n = n->right.get();
      }
    }
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(root_.get()); }
  const_iterator end() const { return const_iterator(); }

  void insert(size_t index, T value) { root_ = insertAt(root_, index, std::move(value)); }
  void erase(size_t index) { root_ = eraseAt(root_, index); }
  void set(size_t index, T value) { root_ = setAt(root_, index, std::move(value)); }
  void push_back(T value) { insert(size(), std::move(value)); }
  void clear() { root_.reset(); }

  // The first position whose value `before` is false for, for a list partitioned by it (all values
  // it holds for come first): a binary search down the tree.
  template <typename Before>
  size_t partitionPoint(Before&& before) const {
    size_t at = 0;
    for (const Node* n = root_.get(); n;) {
      if (before(n->value)) {
        at += sizeOf(n->left) + 1;
        n = n->right.get();
      } else {
        n = n->left.get();
      }
    }
    return at;
  }

  // The same nodes: two copies of one list (cheap to tell apart from a change).
  bool sharesWith(const PersistentList& other) const { return root_ == other.root_; }

 private:
  static size_t sizeOf(const Ptr& n) { return n ? n->size : 0; }
  static Ptr make(T value, Ptr left, Ptr right) {
    const size_t size = 1 + sizeOf(left) + sizeOf(right);
    return std::make_shared<const Node>(Node{std::move(value), size, std::move(left), std::move(right)});
  }
  static Ptr build(std::vector<T>& values, size_t from, size_t to) {
    if (from >= to) return nullptr;
    const size_t mid = from + (to - from) / 2;
    Ptr left = build(values, from, mid);
    Ptr right = build(values, mid + 1, to);
    return make(std::move(values[mid]), std::move(left), std::move(right));
  }
  static uint64_t random() {
    thread_local uint64_t state = 0x9e3779b97f4a7c15ull;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // The first `index` values and the rest.
  static std::pair<Ptr, Ptr> split(const Ptr& t, size_t index) {
    if (!t) return {};
    const size_t left = sizeOf(t->left);
    if (index <= left) {
      auto [a, b] = split(t->left, index);
      return {std::move(a), make(t->value, std::move(b), t->right)};
    }
    auto [a, b] = split(t->right, index - left - 1);
    return {make(t->value, t->left, std::move(a)), std::move(b)};
  }
  // Every value of a, then every value of b; each side's root wins in proportion to its size.
  static Ptr join(const Ptr& a, const Ptr& b) {
    if (!a) return b;
    if (!b) return a;
    if (random() % (a->size + b->size) < a->size) return make(a->value, a->left, join(a->right, b));
    return make(b->value, join(a, b->left), b->right);
  }
  static Ptr insertAt(const Ptr& t, size_t index, T value) {
    if (!t || random() % (t->size + 1) == 0) {
      auto [a, b] = split(t, index);
      return make(std::move(value), std::move(a), std::move(b));
    }
    const size_t left = sizeOf(t->left);
    if (index <= left) return make(t->value, insertAt(t->left, index, std::move(value)), t->right);
    return make(t->value, t->left, insertAt(t->right, index - left - 1, std::move(value)));
  }
  static Ptr eraseAt(const Ptr& t, size_t index) {
    const size_t left = sizeOf(t->left);
    if (index == left) return join(t->left, t->right);
    if (index < left) return make(t->value, eraseAt(t->left, index), t->right);
    return make(t->value, t->left, eraseAt(t->right, index - left - 1));
  }
  static Ptr setAt(const Ptr& t, size_t index, T value) {
    const size_t left = sizeOf(t->left);
    if (index == left) return make(std::move(value), t->left, t->right);
    if (index < left) return make(t->value, setAt(t->left, index, std::move(value)), t->right);
    return make(t->value, t->left, setAt(t->right, index - left - 1, std::move(value)));
  }

  Ptr root_;
};

}  // namespace dorv::platform::docdb
