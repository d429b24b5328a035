#pragma once
// A string-keyed map that iterates in insertion order (data files keep the order of their
// records: panels list entries as authored).
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {

template <class T>
class OrderedMap {
 public:
  using value_type = std::pair<std::string, T>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // nullptr when absent.
  const T* find(const std::string& id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  bool contains(const std::string& id) const { return _index.count(id) != 0; }

  // A key seen before keeps its place and takes the new value.
  void set(const std::string& id, T value) {
    auto it = _index.find(id);
    if (it != _index.end()) {
      _entries[it->second].second = std::move(value);
      return;
    }
    _index.emplace(id, _entries.size());
    _entries.emplace_back(id, std::move(value));
  }

  void clear() {
    _entries.clear();
    _index.clear();
  }

  size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const_iterator begin() const { return _entries.begin(); }
  const_iterator end() const { return _entries.end(); }
  // The i-th entry in insertion order.
  const value_type& entry(size_t i) const { return _entries[i]; }

  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) out.push_back(e.first);
    return out;
  }

 private:
  std::vector<value_type> _entries;
  std::unordered_map<std::string, size_t> _index;
};

}  // namespace tw
