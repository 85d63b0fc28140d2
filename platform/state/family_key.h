// Keys of provider families: any value with == and a hash (std::hash or qHash), and tuples and
// pairs of such values.
#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace dorv::platform::state {

namespace detail {

inline std::size_t combineHash(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename K>
std::size_t hashKey(const K& key);

template <typename K>
std::size_t hashKey(const K& key) {
  if constexpr (requires { std::hash<K>{}(key); }) {
    return std::hash<K>{}(key);
  } else if constexpr (requires { qHash(key, std::size_t(0)); }) {
    return static_cast<std::size_t>(qHash(key, std::size_t(0)));
  } else if constexpr (requires { std::tuple_size<K>::value; }) {
    return std::apply(
        [](const auto&... e) {
          std::size_t seed = 0;
          ((seed = combineHash(seed, hashKey(e))), ...);
          return seed;
        },
        key);
  } else {
    static_assert(sizeof(K) == 0, "a family key needs std::hash or qHash");
  }
}

// A family key whose type is erased, so that the container keeps members of every family in one map.
class FamilyKey {
 public:
  virtual ~FamilyKey() = default;
  virtual std::size_t hash() const = 0;
  virtual bool equals(const FamilyKey& other) const = 0;
};

template <typename K>
class TypedFamilyKey final : public FamilyKey {
 public:
  explicit TypedFamilyKey(K key) : key_(std::move(key)) {}
  std::size_t hash() const override { return hashKey(key_); }
  bool equals(const FamilyKey& other) const override {
    auto* o = dynamic_cast<const TypedFamilyKey*>(&other);
    return o && o->key_ == key_;
  }
  const K& key() const { return key_; }

 private:
  K key_;
};

// What a provider is known by: its own address, or its family's address and the key.
struct ProviderId {
  const void* owner = nullptr;
  std::shared_ptr<const FamilyKey> key;
  std::size_t hash = 0;

  bool operator==(const ProviderId& other) const {
    if (owner != other.owner || hash != other.hash) return false;
    if (!key || !other.key) return key == other.key;
    return key->equals(*other.key);
  }
};

struct ProviderIdHash {
  std::size_t operator()(const ProviderId& id) const {
    return combineHash(std::hash<const void*>{}(id.owner), id.hash);
  }
};

}  // namespace detail

}  // namespace dorv::platform::state
