// The lists of numbers, each described once, by the form of its items (each number with its mark and its
// range, a ListField) and the names of its messages, and read by one function whichever path takes an item:
// read ahead on several threads (list_scan.h), looked ahead one number and its mark at a time, or read token
// by token with its checks. The ranges are what the first two paths take; a value outside them is left to
// the third, whose check decides.
//
// ReadFieldList reads the lists of items of several numbers, each number followed by its mark and the items
// parted by ',' ("x;y;z;,"): the vertices, normals and texture coordinates. ReadDecimalList and
// ReadIntegerList read the lists of single numbers parted by ',' and ended by ';' ("1,2,3;"): the skin
// weights' indices and weights, the face material numbers, a matrix's values. ReadCornerList reads the
// lists whose items are a count of corners and that many indexes ("3;0,1,2;,"): the faces and the face
// normal entries.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lists/list_scan.h"
#include "platform/matrix.h"
#include "readers/reader_support.h"

namespace quelvar {

template <int32_t kFields>
struct FieldList {
  ListField fields[kFields];        // decimals, each stored
  const char* fieldNames[kFields];  // a field in messages: "the x coordinate", "u"
  const char* item;                 // an item in messages, followed by its position: "vertex"
  // The ',' after item i of `count`: "',' after vertex {} (the mesh declares {} vertices)".
  fmt::format_string<int32_t, int32_t> separator;
};

// Reads the `count` items of `list` up to the last one, without the mark that ends the list. Each value is
// given to `store(i, field, value)` as it is read, so a list that fails part way keeps what it read. A value
// read token by token goes first to `check(i, field, value)` with its number as the current token, which ends
// the load if the value is refused; `done(i)` follows each item read so.
template <int32_t kFields, typename Check, typename Store, typename Done>
void ReadFieldList(stXParser& parser, const FieldList<kFields>& list, int32_t count, Check check, Store store,
                   Done done) {
  std::vector<ListPiece> pieces;
  const int32_t ahead = ReadListAhead(parser, ListForm{list.fields, kFields}, count, count - 1, pieces);
  StoreListAhead(pieces, kFields, [&](int32_t i, const uint32_t* words) {
    for (int32_t f = 0; f < kFields; ++f) {
      store(i, f, WordAsDecimal(words[f]));
    }
  });
  const auto separator = [&](int32_t i) {
    const stXToken* found = nullptr;
    if (!ReadSeparator(parser, TOKEN_COMMA, true, found)) {
      FailExpected(parser, found, fmt::vformat(list.separator, fmt::make_format_args(i, count)),
                   RefusalOfMark(parser, found, true));
    }
  };
  if (ahead > 0) {
    separator(ahead - 1);
  }
  for (int32_t i = ahead; i < count; ++i) {
    for (int32_t f = 0; f < kFields; ++f) {
      const ListField& field = list.fields[f];
      const TokenKind mark = KindOfMark(field.mark);
      float value;
      if (TakeDecimalThen(parser, mark, value, field)) {
        store(i, f, value);
        continue;
      }
      value = ExpectDecimal(parser, "a number for {} of {} {}", list.fieldNames[f], list.item, i);
      check(i, f, value);
      store(i, f, value);
      ExpectMark(parser, mark, false, "'{}' after {} of {} {}", field.mark, list.fieldNames[f], list.item, i);
    }
    done(i);
    if (i + 1 < count) {
      separator(i);
    }
  }
}

// Reads `count` decimals separated by ',' and ended by ';', giving each to `store(i, value)`; `item` names
// one in messages, with {} for its position ("weight {} of the skin weights"). `field` is the form of a
// number, read ahead when `readAhead`.
template <typename Store>
void ReadDecimalList(stXParser& parser, int32_t count, fmt::format_string<int32_t> item,
                     const ListField& field, bool readAhead, Store store) {
  int32_t from = 0;
  if (readAhead) {
    std::vector<ListPiece> pieces;
    from = ReadListAhead(parser, ListForm{&field, 1, false}, count, count - 1, pieces);
    StoreListAhead(pieces, 1, [&](int32_t i, const uint32_t* words) { store(i, WordAsDecimal(words[0])); });
  }
  if (from > 0) {
    TakeDoubledSeparator(parser);  // after the mark of the last item read ahead
  }
  for (int32_t i = from; i < count; ++i) {
    const TokenKind mark = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
    float value;
    if (TakeDecimalThen(parser, mark, value, field)) {
      store(i, value);
      if (i + 1 < count) {
        TakeDoubledSeparator(parser);
      }
      continue;
    }
    // Stored before the mark is checked, so a list that fails at a mark keeps the numbers before it.
    store(i, DecimalOf(ExpectListNumber(parser, item, i)));
    ExpectListMark(parser, item, i, count);
  }
}

// Reads `count` integers separated by ',' and ended by ';', in the form of `field`, read ahead when
// `readAhead`. A value outside the field's range is given to `refuse(i, value)`, which ends the load with
// the number as the current token where it refuses it; every value then goes to `store(i, value, position)`
// with the number's position (none for the items read ahead, which lie in the range).
template <typename Refuse, typename Store>
void ReadIntegerList(stXParser& parser, int32_t count, fmt::format_string<int32_t> item,
                     const ListField& field, bool readAhead, Refuse refuse, Store store) {
  int32_t from = 0;
  if (readAhead) {
    std::vector<ListPiece> pieces;
    from = ReadListAhead(parser, ListForm{&field, 1, false}, count, count - 1, pieces);
    StoreListAhead(pieces, 1, [&](int32_t i, const uint32_t* words) {
      store(i, WordAsInteger(words[0]), SourcePosition{});
    });
  }
  if (from > 0) {
    TakeDoubledSeparator(parser);  // after the mark of the last item read ahead
  }
  for (int32_t i = from; i < count; ++i) {
    const TokenKind mark = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
    int32_t value;
    SourcePosition position;
    if (TakeIntegerThen(parser, mark, value, field, &position)) {
      store(i, value, position);
      if (i + 1 < count) {
        TakeDoubledSeparator(parser);
      }
      continue;
    }
    const stXToken& token = ExpectListNumber(parser, item, i);
    value = IntegerOf(token);
    if (!field.Accepts(value)) {
      refuse(i, value);
    }
    store(i, value, token.position);
    ExpectListMark(parser, item, i, count);
  }
}

// A list of items of a corner count and that many indexes, the count followed by ';', the indexes parted by
// ',' and the last followed by ';', the items parted by ',' ("3;0,1,2;,4;0,2,3,5;"). `corners` is the count
// every path takes at once, a triangle (the form read ahead is that count and three indexes); another count
// is read token by token, with its checks. `index` is the range of an index, whatever the count.
struct CornerList {
  ListField corners;      // IntegerField(';', 3, 4, false)
  ListField index;        // IntegerField(',', 0, the number of what the indexes name)
  const char* item;       // an item in messages, followed by its position: "face"
  const char* indexName;  // an index in messages, followed by its corner: "vertex index"
  // An index outside the range, given its bound: "outside the mesh's {} vertices".
  fmt::format_string<int32_t> outside;
  // The ',' after item f of `count`: "',' after face {} (the mesh declares {} faces)".
  fmt::format_string<int32_t, int32_t> separator;
};

// Reads the `count` items of `list` up to the last one, without the mark that ends the list, at most `most`
// of them read ahead. A corner count read token by token outside `list.corners` goes first to
// `check(f, corners)` with the count as the current token, before its ';', which ends the load if the count
// is refused. Once an item's count and its ';' are read, `counted(f, corners, position)` may refuse it, with
// the position of its count; then its indexes are read, each checked against `list.index`, and given with the
// count and its position to `store(f, indexes, corners, position)`. The items read ahead (triangles with
// indexes in range) go to `store` alone, with no position.
template <typename Check, typename Counted, typename Store>
void ReadCornerList(stXParser& parser, const CornerList& list, int32_t count, int32_t most, Check check,
                    Counted counted, Store store) {
  constexpr int32_t kTriangle = 3;
  const ListField& index = list.index;
  // The form read ahead: the count of a triangle and its three indexes.
  ListField form[1 + kTriangle] = {list.corners, index, index, index};
  form[kTriangle].mark = ';';
  std::vector<ListPiece> pieces;
  const int32_t ahead = ReadListAhead(parser, ListForm{form, 1 + kTriangle}, count, most, pieces);
  StoreListAhead(pieces, kTriangle, [&](int32_t f, const uint32_t* words) {
    const int32_t indexes[kTriangle] = {WordAsInteger(words[0]), WordAsInteger(words[1]),
                                        WordAsInteger(words[2])};
    store(f, indexes, kTriangle, SourcePosition{});
  });
  const auto separator = [&](int32_t f) {
    const stXToken* found = nullptr;
    if (!ReadSeparator(parser, TOKEN_COMMA, true, found)) {
      FailExpected(parser, found, fmt::vformat(list.separator, fmt::make_format_args(f, count)),
                   RefusalOfMark(parser, found, true));
    }
  };
  if (ahead > 0) {
    separator(ahead - 1);
  }
  int32_t few[4];             // the indexes of a triangle or a quad, the common faces
  std::vector<int32_t> many;  // of a larger polygon
  for (int32_t f = ahead; f < count; ++f) {
    int32_t corners;
    SourcePosition position;
    if (!TakeIntegerThen(parser, TOKEN_SEMICOLON, corners, list.corners, &position)) {
      corners = ExpectInteger(parser, "the index count of {} {} (a number)", list.item, f);
      position = parser.token.position;
      if (!list.corners.Accepts(corners)) {
        check(f, corners);
      }
      ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the index count of {} {}", list.item, f);
    }
    counted(f, corners, position);
    int32_t* indexes = few;
    if (corners > 4) {
      many.resize(static_cast<size_t>(corners));
      indexes = many.data();
    }
    for (int32_t corner = 0; corner < corners; ++corner) {
      const bool last = corner + 1 == corners;
      int32_t& value = indexes[corner];
      if (TakeIntegerThen(parser, last ? TOKEN_SEMICOLON : TOKEN_COMMA, value, index)) {
        continue;
      }
      value = ExpectInteger(parser, "a number for {} {} of {} {}", list.indexName, corner, list.item, f);
      if (!index.Accepts(value)) {
        FailHere(parser, fmt::format("{} {} of {} {} is {}, {}", list.indexName, corner, list.item, f,
                                     NumberAsRead(parser.token, value),
                                     fmt::vformat(list.outside, fmt::make_format_args(index.bound))));
      }
      if (!last) {
        ExpectMark(parser, TOKEN_COMMA, false, "',' after {} {} of {} {}", list.indexName, corner, list.item,
                   f);
      } else {
        ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the {} {} of {} {}",
                   corners == kTriangle ? "third" : "last", list.indexName, list.item, f);
      }
    }
    store(f, indexes, corners, position);
    if (f + 1 < count) {
      separator(f);
    }
  }
}

// A component of a vector by its field: 0 is x (or u), 1 is y (or v), 2 is z.
inline float& ComponentOf(Vector3& vector, int32_t field) {
  return field == 0 ? vector.x : field == 1 ? vector.y : vector.z;
}
inline float& ComponentOf(Vector2& vector, int32_t field) {
  return field == 0 ? vector.u : vector.v;
}

}  // namespace quelvar
