// A table of records by their NUL-terminated names, for the lookups by name that the pose update and the
// drawing make every frame (a frame's animation, a skin record's bone), which would otherwise walk a list or
// the frame tree once per name.
//
// The table is filled in the order of the walk it stands for and keeps the first record of each name, so a
// lookup finds the record the walk would find first; names compare exactly, byte for byte. It holds
// pointers to the records and their names, which must outlive its use. Reset keeps the memory, so a table
// kept from frame to frame allocates only when a scene has more names than any before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quelvar {

template <typename Record>
class NameTable {
 public:
  // Empties the table, making room for `count` names.
  void Reset(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) {
      capacity *= 2;
    }
    entries_.assign(capacity, Entry{});
    mask_ = capacity - 1;
  }

  // Adds `record` under `name` unless the name is there already. At most the `count` of Reset names.
  void Insert(const char* name, Record* record) {
    const uint32_t hash = Hash(name);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Entry& entry = entries_[at];
      if (entry.name == nullptr) {
        entry = Entry{hash, name, record};
        return;
      }
      if (entry.hash == hash && std::strcmp(entry.name, name) == 0) {
        return;  // the first record of a name stays
      }
    }
  }

  // The record added first under `name`, or null.
  Record* Find(const char* name) const {
    if (entries_.empty()) {
      return nullptr;
    }
    const uint32_t hash = Hash(name);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Entry& entry = entries_[at];
      if (entry.name == nullptr) {
        return nullptr;
      }
      if (entry.hash == hash && std::strcmp(entry.name, name) == 0) {
        return entry.record;
      }
    }
  }

 private:
  struct Entry {
    uint32_t hash = 0;
    const char* name = nullptr;
    Record* record = nullptr;
  };

  // FNV-1a over the name's bytes.
  static uint32_t Hash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) {
      hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    return hash;
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
};

}  // namespace quelvar
