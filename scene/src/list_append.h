// The records' singly linked lists (linked by their `next` fields): appending in constant time, with the
// list's end cached in the record that owns the list, and freeing a list. Used by the records' Add and Append
// operations and their destructors only.
#pragma once

namespace quelvar {

// Links `record` after the end of the list that goes on from `start`, and caches it as the new end. The walk
// starts at the cached `last` (at `start` before anything was appended) and follows `next` past records that
// were linked behind it directly, so the end is found however the list grew.
template <typename Record>
void LinkAtEnd(Record* start, Record*& last, Record* record) {
  Record* end = last != nullptr ? last : start;
  while (end->next != nullptr) {
    end = end->next;
  }
  end->next = record;
  last = record;
}

// Appends `record` to the list that starts at `first`, which may be empty.
template <typename Record>
void AppendToList(Record*& first, Record*& last, Record* record) {
  if (first == nullptr) {
    first = record;
    last = record;
    return;
  }
  LinkAtEnd(first, last, record);
}

// Deletes every record of the list that starts at `first`, in list order, and empties it. The walk along the
// list is a loop, so a list of any length costs no stack.
template <typename Record>
void DeleteList(Record*& first) {
  for (Record* record = first; record != nullptr;) {
    Record* following = record->next;
    delete record;
    record = following;
  }
  first = nullptr;
}

}  // namespace quelvar
