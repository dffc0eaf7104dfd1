// The token source of binary files: streams written here token by token, read back through the cursor value
// by value, uncompressed and compressed; then the hostile streams and compressed forms, each with where and
// why it is refused.
#include "parser/binary_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "parser/mszip_stream.h"
#include "support/binary_x.h"

namespace quelvar {
namespace {

using testing::BinaryHeader;
using testing::BinaryXWriter;
using testing::CompressedFile;
using testing::MsZipBlock;
using K = BinaryTokenKind;

// A value as the tables write it: a NAME bare, a STRING quoted, integers and floats with a prefix, marks and
// keywords by their names.
std::string Describe(const BinaryValue& value) {
  // %g keeps six significant digits, so the longest float, such as -3.40282e+38, takes 12
  // characters; with the prefix and the terminator it fits well inside 32.
  char number[32];
  switch (value.kind) {
    case BinaryValueKind::End:
      return "end";
    case BinaryValueKind::Invalid:
      return "invalid";
    case BinaryValueKind::Name:
      return std::string(value.text);
    case BinaryValueKind::String:
      // The quotes keep an empty STRING visible as "" and tell a STRING from a NAME of the same
      // text.
      return std::string("\"").append(value.text).append("\"");
    case BinaryValueKind::Integer:
      return std::string("i").append(std::to_string(value.integer));
    case BinaryValueKind::Float:
      // Six digits hide small rounding differences: 0.1 read as a float still prints as f0.1. A
      // test that must see the exact bits compares the decimal itself. Infinity prints as finf or
      // f-inf.
      std::snprintf(number, sizeof number, "f%g", static_cast<double>(value.decimal));
      return number;
    case BinaryValueKind::Guid:
      return "GUID";
    case BinaryValueKind::Mark:
      // The token's own name separates marks from keywords: marks come back in single quotes, as
      // '{', and keywords bare, as DWORD.
      return BinaryTokenName(value.token);
  }
  // The switch has no default and each case returns, so this line is reached only by a kind
  // outside those listed.
  return "?";
}

// Every value up to the end or the error, space-separated, and the offsets beside them.
struct Walk {
  // Filled by Describe, so the text is copied out of each value as it is taken.
  std::string values;
  // Runs parallel to the values: one offset for each, with none for the closing End or Invalid.
  std::vector<uint64_t> offsets;
  // The value that stopped the walk. Its kind tells a complete stream (End) from a refused one
  // (Invalid), and its offset tells where.
  BinaryValue last;
  // Set by OpenBinaryStream when the file is refused at opening, otherwise copied from the cursor
  // after the last value.
  BinaryError error;
};

// Folds the two places a file can fail, at opening and during the token walk, into one result, so
// the tables can list header faults and token faults side by side.
Walk WalkFile(const std::string& file) {
  Walk walk;
  BinaryStream stream;
  if (!OpenBinaryStream(file, stream, walk.error)) {
    // No cursor exists yet, so the Invalid value a cursor would have ended with is built by hand
    // from the opening error.
    walk.last.kind = BinaryValueKind::Invalid;
    walk.last.offset = walk.error.offset;
    return walk;
  }
  BinaryCursor cursor(stream);
  // Peek decides and Take consumes. The value that ends the loop is therefore still waiting, and
  // it stays out of the list of values.
  while (cursor.Peek().kind != BinaryValueKind::End && cursor.Peek().kind != BinaryValueKind::Invalid) {
    const BinaryValue value = cursor.Take();
    if (!walk.values.empty()) {
      walk.values += ' ';
    }
    walk.values += Describe(value);
    walk.offsets.push_back(value.offset);
  }
  // Takes the End or Invalid that the loop only looked at. The error is read after it, once the
  // cursor has met any fault.
  walk.last = cursor.Take();
  walk.error = cursor.error();
  return walk;
}

struct StreamCase {
  const char* name;
  // The writer is kept rather than a finished file, because the test makes two files from the same
  // tokens: one plain, one compressed.
  BinaryXWriter stream;
  std::string expected;
};

std::vector<StreamCase> StreamCases() {
  std::vector<StreamCase> cases;
  {
    BinaryXWriter w;
    w.Name("Frame").Name("Root").Token(K::OpenBrace).Name("FrameTransformMatrix").Token(K::OpenBrace);
    // All 16 numbers go into a single list token, yet the expected text shows 16 separate values
    // and no trace of the list: the cursor unpacks lists.
    w.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5, -3, 4, 1}).Token(K::CloseBrace).Token(K::CloseBrace);
    cases.push_back(
        {"FrameWithMatrix", w,
         "Frame Root '{' FrameTransformMatrix '{' f1 f0 f0 f0 f0 f1 f0 f0 f0 f0 f1 f0 f2.5 f-3 f4 f1 "
         "'}' '}'"});
  }
  // A mesh as exporters write it (the vertex count alone, the vertices, the faces in one list), and the same
  // mesh with its lists split elsewhere: the cursor gives the same values.
  const std::string mesh = "Mesh '{' i4 f0 f0 f0 f1 f0 f0 f1 f1 f0 f0 f1 f0 i2 i3 i0 i1 i2 i3 i0 i2 i3 '}'";
  {
    BinaryXWriter w;
    w.Name("Mesh").Token(K::OpenBrace).Integers({4}).Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // One list mixes counts and indices: 2 faces, then 3 corners 0 1 2, then 3 corners 0 2 3. The
    // token stream does not mark where one part stops, so that is left to whoever reads the
    // values.
    w.Integers({2, 3, 0, 1, 2, 3, 0, 2, 3}).Token(K::CloseBrace);
    cases.push_back({"MeshAsExportersWriteIt", w, mesh});
  }
  {
    BinaryXWriter w;
    // The 12 floats are cut as 4 + 0 + 6 + 2, in the middle of a vertex each time. The empty list
    // must give no value at all and must not end the stream, or the result would differ from the
    // shared expectation.
    w.Name("Mesh")
        .Token(K::OpenBrace)
        .Integers({4})
        .Floats({0, 0, 0, 1})
        .Floats({})
        .Floats({0, 0, 1, 1, 0, 0});
    // The 9 integers are cut as 2 + 6 + 1, so the first face's corner count and its indices lie in
    // different lists.
    w.Floats({1, 0}).Integers({2, 3}).Integers({0, 1, 2, 3, 0, 2}).Integers({3}).Token(K::CloseBrace);
    cases.push_back({"MeshWithItsListsSplitElsewhere", w, mesh});
  }
  {
    BinaryXWriter w;
    w.Name("Material").Name("Red").Token(K::OpenBrace).Floats({1, 0, 0, 1, 5, 0.5, 0.5, 0.5, 0, 0, 0});
    // The token that ends a STRING is consumed with it: the expected text goes straight from the
    // file name to '}' with no ';' between.
    w.Name("TextureFilename").Token(K::OpenBrace).String("tex/wood.bmp").Token(K::CloseBrace);
    w.Token(K::CloseBrace).Token(K::OpenBrace).Name("Red").Token(K::CloseBrace);
    // A comma may end a STRING too and is swallowed the same way. The length of zero still gives a
    // value, an empty string, rather than nothing.
    w.Name("TextureFilename").Token(K::OpenBrace).String("", K::Comma).Token(K::CloseBrace);
    cases.push_back(
        {"MaterialWithTextureAndReference", w,
         "Material Red '{' f1 f0 f0 f1 f5 f0.5 f0.5 f0.5 f0 f0 f0 TextureFilename '{' \"tex/wood.bmp\" "
         "'}' '}' '{' Red '}' TextureFilename '{' \"\" '}'"});
  }
  {
    BinaryXWriter w;
    // Describe prints only the word GUID, so this case proves that the 16 bytes are stepped over
    // correctly, not what they hold.
    w.Token(K::Template).Name("Indexed").Token(K::OpenBrace).Guid("0123456789abcdef");
    w.Token(K::Dword).Name("n").Token(K::Semicolon);
    // A single INTEGER token, not a list of one; the cursor gives both as the same kind of value,
    // here i16.
    w.Token(K::Array).Token(K::Word).Name("index").Token(K::OpenBracket).Integer(16).Token(K::CloseBracket);
    w.Token(K::Semicolon).Token(K::OpenBracket).Token(K::Dot).Token(K::Dot).Token(K::Dot);
    w.Token(K::CloseBracket).Token(K::CloseBrace);
    cases.push_back(
        {"TemplateDefinition", w,
         "template Indexed '{' GUID DWORD n ';' ARRAY WORD index '[' i16 ']' ';' '[' '.' '.' '.' ']' "
         "'}'"});
  }
  {
    // Every keyword and mark the table knows, once.
    BinaryXWriter w;
    // These are the 15 that the other cases leave out. The comma stands alone here and so comes
    // back as a mark, unlike the comma that ends a STRING.
    for (const K kind :
         {K::OpenParenthesis, K::CloseParenthesis, K::OpenAngle, K::CloseAngle, K::Comma, K::Float, K::Double,
          K::Char, K::Uchar, K::Sword, K::Sdword, K::Void, K::Lpstr, K::Unicode, K::Cstring}) {
      w.Token(kind);
    }
    cases.push_back({"EveryOtherMarkAndKeyword", w,
                     "'(' ')' '<' '>' ',' FLOAT DOUBLE CHAR UCHAR SWORD SDWORD VOID LPSTR UNICODE CSTRING"});
  }
  {
    // Doubles are rounded to float, beyond the float range to infinity, as decimals of the text are.
    BinaryXWriter w(8);
    // The writer's float size of 8 stores each number as a double. At the small end 1e-300 lies
    // below the smallest float and becomes 0; neither end is refused.
    w.Name("FrameTransformMatrix").Token(K::OpenBrace).Floats({0.1, -2.5, 1e300, -1e300, 1e-300});
    w.Token(K::CloseBrace);
    cases.push_back({"DoublesRoundedToFloat", w, "FrameTransformMatrix '{' f0.1 f-2.5 finf f-inf f0 '}'"});
  }
  return cases;
}

TEST(BinaryCursor, GivesEveryValueOfEachStreamUncompressedAndCompressed) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    const std::string& expected = c.expected;
    const Walk plain = WalkFile(c.stream.File());
    EXPECT_EQ(plain.values, expected);
    EXPECT_EQ(plain.last.kind, BinaryValueKind::End) << plain.error.message;
    // End carries an offset as well: the size of the file, one past the last token.
    EXPECT_EQ(plain.last.offset, c.stream.File().size());

    // The float size has to be passed along, since the compressed file needs the same header field
    // for the list elements to be read at the right width.
    const Walk compressed = WalkFile(CompressedFile(c.stream.tokens(), c.stream.floatSize()));
    EXPECT_EQ(compressed.values, expected);
    EXPECT_EQ(compressed.offsets, plain.offsets);  // offsets count as in the uncompressed file
    EXPECT_EQ(compressed.last.kind, BinaryValueKind::End) << compressed.error.message;
  }
}

TEST(BinaryCursor, DoubleRoundsAsTheDecimalDoes) {
  BinaryXWriter w(8);
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; its neighbours are 16777216
  // and 16777218.
  w.Floats({0.1, 16777217.0});
  BinaryStream stream;
  BinaryError error;
  const std::string file = w.File();
  ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << error.message;
  BinaryCursor cursor(stream);
  EXPECT_EQ(cursor.Take().decimal, 0.1f);
  EXPECT_EQ(cursor.Take().decimal, 16777216.0f);  // half way: to even
}

TEST(BinaryCursor, KeepsEachListElementsOffsetAndPeeksWithoutTaking) {
  BinaryXWriter w;
  // Two lists of two, so that both the step inside a list and the step from one list to the next
  // are seen.
  w.Name("Mesh").Integers({7, 8}).Floats({1.5f, 2.5f});
  const std::string file = w.File();
  BinaryStream stream;
  BinaryError error;
  ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << error.message;
  BinaryCursor cursor(stream);
  // The NAME at 16 (2 + 4 + 4 bytes), the integer list's number and count at 26, its values at 32 and 36; the
  // float list at 40, its values at 46 and 50.
  EXPECT_EQ(cursor.Take().offset, 16u);
  // The two questions look at the next value without consuming it; 7 is still there to be taken
  // below.
  EXPECT_TRUE(cursor.NextIsInteger());
  EXPECT_FALSE(cursor.NextIsFloat());
  // The 7 has already been read by the look ahead, so its four bytes no longer count. What remains
  // is the 8 (4 bytes), the float list's number (2) and count (4), and its two floats (8): 18
  // bytes, from offset 36 to the file's end at 54.
  EXPECT_EQ(cursor.bytesLeft(), 4u + 2 + 4 + 8);
  EXPECT_EQ(cursor.Peek().offset, 32u);
  EXPECT_EQ(cursor.Peek().integer, 7u);  // peeking again gives the same value
  EXPECT_EQ(cursor.Take().integer, 7u);
  EXPECT_EQ(cursor.Peek().offset, 36u);
  EXPECT_EQ(cursor.Take().integer, 8u);
  EXPECT_TRUE(cursor.NextIsFloat());
  // Stepping into the next list skips its 6 bytes of number and count, so the offset goes from 36
  // to 46 and not to 40.
  EXPECT_EQ(cursor.Take().offset, 46u);
  const BinaryValue last = cursor.Take();
  EXPECT_EQ(last.offset, 50u);
  EXPECT_EQ(last.decimal, 2.5f);
  EXPECT_EQ(cursor.bytesLeft(), 0u);
  EXPECT_EQ(cursor.Take().kind, BinaryValueKind::End);
  EXPECT_EQ(cursor.Take().kind, BinaryValueKind::End);  // and stays there
  // Asking for a mark at the end is answered with false; it is not an error.
  EXPECT_FALSE(cursor.NextIsMark(K::CloseBrace));
}

// A stream of several blocks whose later blocks refer back into the earlier ones: it inflates only with each
// block's dictionary, and gives exactly the values of the uncompressed stream.
TEST(BinaryCursor, ReadsAStreamOfSeveralBlocksEachContinuingTheOutputBefore) {
  // 3000 floats take 12000 bytes. Numbers without a pattern give deflate little to match inside
  // one copy, while the copy before is well within its 32 KB window, so the matches reach back
  // across block borders.
  std::vector<double> pattern;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run and platform.
    seed = seed * 1103515245u + 12345u;
    // The shift leaves 24 bits and the divisor is a power of two, so each number fits a float
    // exactly and writing it loses nothing.
    pattern.push_back(static_cast<double>(seed >> 8) / 1024.0);
  }
  BinaryXWriter w;
  // 9000 vertices of 3 floats are 27000, the 9 copies of 3000 below.
  w.Name("Mesh").Token(K::OpenBrace).Integers({9000});
  std::vector<double> vertices;
  for (int copy = 0; copy < 9; ++copy) {
    vertices.insert(vertices.end(), pattern.begin(), pattern.end());
  }
  w.Floats(vertices).Token(K::CloseBrace);
  // Nine copies make 108000 bytes of floats alone, against 98304 for three full blocks, so a
  // fourth block is needed. With a single block the test would prove nothing about dictionaries.
  ASSERT_GT(w.tokens().size(), 3u * 32768);

  const std::string compressed = CompressedFile(w.tokens());
  // The second block's deflate data, inflated on their own, refer back past their start.
  const size_t second =
      kBinaryHeaderSize + 4 + 4 +
      (static_cast<unsigned char>(compressed[22]) | static_cast<unsigned char>(compressed[23]) << 8);
  // The first block starts at 20, after the header and the declared size; its compressed size is
  // the little-endian pair at 22 and 23 and counts from the signature. The second block likewise
  // opens with two 2-byte sizes, so its signature is 4 bytes in. A wrong sum would fail here
  // instead of misleading the check below.
  ASSERT_EQ(compressed.substr(second + 4, 2), "CK");
  {
    z_stream z = {};
    // Negative window bits select raw deflate: the blocks carry no zlib header or checksum.
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    std::string out(32768, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + second + 6));
    // The input runs on to the end of the file, past this block. That does not matter, because the
    // first reference before the start stops the inflation.
    z.avail_in = static_cast<uInt>(compressed.size() - second - 6);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // This is the control: the data must fail without a dictionary, otherwise the comparison below
    // could pass even if blocks were inflated separately.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_DATA_ERROR);
    inflateEnd(&z);
  }

  const Walk plain = WalkFile(w.File());
  const Walk inflated = WalkFile(compressed);
  EXPECT_EQ(inflated.last.kind, BinaryValueKind::End) << inflated.error.message;
  EXPECT_EQ(inflated.values, plain.values);
  EXPECT_EQ(inflated.offsets, plain.offsets);
  // Mesh and '{', the vertex count, the floats, and '}'. An exact count rules out two walks that
  // agree because both stopped early.
  EXPECT_EQ(inflated.offsets.size(), 2u + 1 + 27000 + 1);
}

// One faulty file with the place and the reason expected for it; used for token faults and for
// compression faults alike.
struct RefusedCase {
  const char* name;
  std::string file;
  // Counted from the start of the file, header included, so the first token is at 16.
  uint64_t offset;
  // Looked for anywhere in the message, so a case may give only the part that matters.
  std::string message;
  std::string valuesBefore = "";  // what the cursor gave before the fault
};

// Streams whose token walk fails: the header, then the tokens themselves.
std::vector<RefusedCase> RefusedStreams() {
  // Returns the whole file with its header in front, whatever its name suggests.
  const auto tokens = [](const BinaryXWriter& w) { return w.File(); };
  // The header faults come first and point at the field concerned: 0 for the opening word, 8 for
  // the format, 12 for the float size. A header cut short points at the end of the file. Bytes
  // that cannot be printed appear in the message as \x01 and \xff.
  std::vector<RefusedCase> cases = {
      {"TooShortForTheHeader", "xof 0303bin", 11, "the file ends inside its 16-byte header, after 11 bytes"},
      {"NotXof", "XOF 0303bin 0032", 0, "the file starts with 'XOF ', not with 'xof '"},
      {"TextFormat", "xof 0303txt 0032", 8, "the header's format is 'txt ', not 'bin ' or 'bzip'"},
      {"FloatSize", "xof 0303bin 0016", 12, "the header's float size is '0016', not '0032' or '0064'"},
      {"FloatSizeOfOtherBytes", std::string("xof 0303bin 00\x01\xff", 16), 12,
       "the header's float size is '00\\x01\\xff'"},
  };
  // The NAME takes 2 + 4 + 5 bytes, from 16 to 27, and leaves one byte where a token number needs
  // two.
  cases.push_back({"TokenNumberCut", tokens(BinaryXWriter().Name("Frame").Raw("\x0a")), 27,
                   "the file ends inside a token number: 1 byte remains, a token number takes 2", "Frame"});
  // The numbers sit in and at the edges of each gap between the known ranges: 0 below 1, 4 between
  // 3 and 5, 8 and 9 between 7 and 10, 21 and 30, 32 and 39, then 53 and the largest 16-bit number
  // above 52. The '{' in front moves the fault to 18.
  for (const uint16_t number : {0, 4, 8, 9, 21, 30, 32, 39, 53, 65535}) {
    cases.push_back({"UnknownTokenNumber", tokens(BinaryXWriter().Token(K::OpenBrace).U16(number)), 18,
                     "unknown token number " + std::to_string(number) +
                         "; a binary .x file knows 1 to 3, 5 to 7, 10 to 20, 31 and 40 to 52",
                     "'{'"});
  }
  // A length takes four bytes and fewer follow. The offset is that of the token itself, not of the
  // place where the bytes run out; the other cut tokens follow the same rule.
  cases.push_back({"NameLengthCut", tokens(BinaryXWriter().Token(K::Name).Raw("\x05\x00")), 16,
                   "the file ends before the length of this NAME token"});
  cases.push_back({"NameLongerThanTheRest", tokens(BinaryXWriter().Token(K::Name).U32(100).Raw("abc")), 16,
                   "NAME of 100 bytes, but only 3 bytes remain in the file"});
  // Here the offset is where the terminator should have been: 16 + 2 + 4 + 7 = 29, the end of the
  // file. The STRING itself is whole and can be quoted in the message.
  cases.push_back({"StringWithoutTerminatorAtTheEnd",
                   tokens(BinaryXWriter().Token(K::String).U32(7).Raw("tex.bmp")), 29,
                   "the file ends after STRING \"tex.bmp\", before the ';' or ',' that ends it"});
  // The fault is at the wrong terminator, 18 + 13 = 31. The STRING before it is not given to the
  // caller: only '{' was.
  cases.push_back({"StringEndedByABrace",
                   tokens(BinaryXWriter().Token(K::OpenBrace).String("tex.bmp", K::CloseBrace)), 31,
                   "STRING \"tex.bmp\" is not ended by ';' or ',' but by '}'", "'{'"});
  // A terminator with no known name is reported by its number, and the unprintable byte in the
  // text is escaped.
  cases.push_back({"StringEndedByAnUnknownNumber",
                   tokens(BinaryXWriter().Token(K::String).U32(2).Raw("a\x01").U16(99)), 24,
                   "STRING \"a\\x01\" is not ended by ';' or ',' but by token number 99"});
  cases.push_back({"IntegerCut", tokens(BinaryXWriter().Token(K::Integer).Raw("\x01\x02\x03")), 16,
                   "the file ends before the value of this INTEGER token"});
  cases.push_back({"GuidCut", tokens(BinaryXWriter().Token(K::Guid).Raw("12345")), 16,
                   "the file ends inside this GUID token: it takes 16 bytes, 5 bytes remain"});
  // The integer list is complete, 2 + 4 + 4 bytes, so its value comes out before the fault at 26.
  cases.push_back({"ListCountCut", tokens(BinaryXWriter().Integers({1}).Token(K::FloatList).Raw("\x01")), 26,
                   "the file ends before the count of this FLOAT_LIST token", "i1"});
  // The size is checked against what remains before any element is read, so a huge count is
  // answered at once with the bytes it would need: 4294967295 * 4.
  cases.push_back(
      {"HugeFloatCount", tokens(BinaryXWriter().Token(K::FloatList).U32(0xffffffff).U32(0).U32(0)), 16,
       "FLOAT_LIST of 4294967295 floats needs 17179869180 bytes, but only 8 bytes remain in the file"});
  // 0x40000000 * 4 is 2^32, which is 0 in 32 bits. Computed that way the list would seem to fit,
  // so the product has to be 64 bits wide.
  cases.push_back({"IntegerCountThatWrapsIn32Bits",
                   tokens(BinaryXWriter().Token(K::IntegerList).U32(0x40000000).U32(7)), 16,
                   "INTEGER_LIST of 1073741824 integers needs 4294967296 bytes, but only 4 bytes remain"});
  // The same wrap for 8-byte floats: 0x20000000 * 8 is 2^32. The header is written separately to
  // say 8, and it alone decides the element size.
  cases.push_back(
      {"DoubleCountThatWrapsIn32Bits",
       BinaryHeader("bin ", 8) + BinaryXWriter().Token(K::FloatList).U32(0x20000000).U32(7).tokens(), 16,
       "FLOAT_LIST of 536870912 floats needs 4294967296 bytes, but only 4 bytes remain"});
  // Two of the three floats are present, yet neither is given: a list is refused as a whole,
  // before its first value.
  cases.push_back(
      {"ListOneValueShort",
       tokens(BinaryXWriter().Name("Mesh").Integers({3}).Token(K::FloatList).U32(3).U32(0).U32(0)), 36,
       "FLOAT_LIST of 3 floats needs 12 bytes, but only 8 bytes remain", "Mesh i3"});
  return cases;
}

TEST(BinaryStreamErrors, EachRefusedStreamSaysWhereAndWhy) {
  for (const RefusedCase& c : RefusedStreams()) {
    SCOPED_TRACE(c.name);
    const Walk walk = WalkFile(c.file);
    // The values before the fault must still come out, in full and in order.
    EXPECT_EQ(walk.values, c.valuesBefore);
    EXPECT_EQ(walk.last.kind, BinaryValueKind::Invalid);
    EXPECT_EQ(walk.error.offset, c.offset) << walk.error.message;
    EXPECT_EQ(walk.last.offset, c.offset);
    EXPECT_NE(walk.error.message.find(c.message), std::string::npos) << walk.error.message;
    // Equal is allowed: a fault at the end of the file points one past its last byte.
    EXPECT_LE(walk.error.offset, c.file.size());
  }
}

// Compressed files whose MSZip form fails: the offset is the block's in the compressed file. What the
// blocks' headers tell is checked when the file is opened; the deflate data of a block when the reader
// first needs one of its bytes, so the values before it come first.
TEST(BinaryStreamErrors, EachRefusedCompressedFormSaysWhereAndWhy) {
  BinaryXWriter frame;
  frame.Name("Frame").Token(K::OpenBrace).Name("FrameTransformMatrix").Token(K::OpenBrace);
  frame.Floats(std::vector<double>(16, 1.0)).Token(K::CloseBrace).Token(K::CloseBrace);
  const std::string data = frame.tokens();
  const std::string header = BinaryHeader("bzip");
  const auto size = [](uint32_t value) { return BinaryXWriter().U32(value).tokens(); };
  const auto u16 = [](uint16_t value) { return BinaryXWriter().U16(value).tokens(); };
  const std::string block = MsZipBlock(data, "");
  const std::string deflated = block.substr(6);
  const uint16_t deflatedSize = static_cast<uint16_t>(deflated.size());
  const uint32_t declared = static_cast<uint32_t>(data.size() + 16);

  const std::string frameValues =
      "Frame '{' FrameTransformMatrix '{' f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 '}' '}'";

  // Two blocks whose second refers back into the first: without the first, it does not inflate.
  std::string twice = data + data;
  const std::string secondBlock = MsZipBlock(twice.substr(data.size()), twice.substr(0, data.size()));

  const std::vector<RefusedCase> cases = {
      {"NoDeclaredSize", header + "\x10", 16, "the compressed file ends before its declared size"},
      {"DeclaredSizeBelowTheHeader", header + size(15) + block, 16,
       "declares 15 bytes uncompressed, fewer than its 16-byte header"},
      {"DeclaredSizeNoBlocksCanHold", header + size(0xffffffff) + block, 16,
       "declares 4294967295 bytes uncompressed, more than its " + std::to_string(block.size()) +
           " bytes of compressed blocks can hold"},
      {"BlockHeaderCut", header + size(declared) + block.substr(0, 3), 20,
       "the file ends inside the header of compressed block 1"},
      {"WrongSignature", header + size(declared) + block.substr(0, 4) + "CJ" + deflated, 24,
       "compressed block 1 lacks its signature 'CK'"},
      {"CompressedSizeBelowTheSignature", header + size(declared) + u16(100) + u16(1) + "CK", 22,
       "compressed block 1 has a compressed size of 1, less than its 2-byte signature"},
      {"BlockLongerThanTheFile", header + size(declared) + block.substr(0, block.size() - 1), 20,
       "the file ends inside compressed block 1: it needs " + std::to_string(deflatedSize) + " bytes"},
      {"BlockOfNoDeflateData",
       header + size(declared) + block.substr(0, 4) + "CK" + std::string(deflatedSize, '\xff'), 20,
       "compressed block 1 does not inflate: invalid block type"},
      {"BlockWithoutTheBlockBeforeIt", header + size(declared) + secondBlock, 20,
       "compressed block 1 does not inflate: invalid distance too far back"},
      {"SecondBlockBroken",
       header + size(declared * 2 - 16) + block + secondBlock.substr(0, 6) +
           std::string(secondBlock.size() - 6, '\xff'),
       20 + block.size(), "compressed block 2 does not inflate", frameValues},
      {"BlockInflatingToMoreThanItSays", header + size(40 + 16) + u16(40) + block.substr(2), 20,
       "compressed block 1 inflates to more than the 40 bytes its header declares"},
      {"BlockInflatingToLessThanItSays",
       header + size(declared + 10) + u16(static_cast<uint16_t>(data.size() + 10)) + block.substr(2), 20,
       "compressed block 1 inflates to " + std::to_string(data.size()) + " bytes; its header declares " +
           std::to_string(data.size() + 10)},
      {"DeflateDataCut",
       header + size(declared) + u16(static_cast<uint16_t>(data.size())) +
           u16(static_cast<uint16_t>(deflatedSize - 1)) + "CK" + deflated.substr(0, deflatedSize - 3),
       20, "compressed block 1 ends before its deflate data do"},
      {"BlockDeclaringMoreThanItsBytesCanHold", header + size(1000 + 16) + u16(1000) + u16(2) + "CK", 20,
       "compressed block 1 declares 1000 bytes inflated, more than its 0 bytes of deflate data can hold"},
      {"BlocksPastTheDeclaredSize", header + size(declared) + block + block, 20 + block.size(),
       "compressed block 2 would inflate past the declared size of " + std::to_string(declared) + " bytes"},
      {"BlocksShortOfTheDeclaredSize", header + size(declared + 100) + block, 20 + block.size(),
       "the compressed data end after " + std::to_string(data.size()) + " bytes of tokens"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk walk = WalkFile(c.file);
    EXPECT_EQ(walk.values, c.valuesBefore);
    EXPECT_EQ(walk.last.kind, BinaryValueKind::Invalid);
    EXPECT_EQ(walk.error.offset, c.offset) << walk.error.message;
    EXPECT_NE(walk.error.message.find(c.message), std::string::npos) << walk.error.message;
    EXPECT_LE(walk.error.offset, c.file.size());
  }
}

// A block whose deflate data fail after the last token the reader needs is still found: the end of the
// stream checks the blocks not yet inflated. Here the stream's last bytes, a float list's values, are
// read past by a skip rather than read.
TEST(BinaryStreamErrors, ABrokenLastBlockIsFoundAtTheEndOfTheStream) {
  std::vector<double> values;
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    values.push_back(static_cast<double>(seed >> 8));
  }
  BinaryXWriter w;
  w.Name("Unknown").Token(K::OpenBrace).Token(K::CloseBrace).Floats(values);
  ASSERT_GT(w.tokens().size(), 2u * 32768);  // three blocks
  std::string file = CompressedFile(w.tokens(), 4, 32768);
  const size_t last = file.rfind("CK");
  file.replace(last + 2, 16, std::string(16, '\xff'));
  BinaryStream stream;
  BinaryError error;
  ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << error.message;
  BinaryCursor cursor(stream);
  EXPECT_EQ(cursor.Take().text, "Unknown");
  cursor.Take();
  cursor.Take();
  cursor.SkipNumbers();
  EXPECT_EQ(cursor.Peek().kind, BinaryValueKind::Invalid);
  EXPECT_EQ(cursor.error().offset, last - 4 + 0u) << cursor.error().message;
  EXPECT_NE(cursor.error().message.find("compressed block 3 does not inflate"), std::string::npos)
      << cursor.error().message;
}

// A few kilobytes of zeros in blocks of 32 KB: the stream of zeros is refused at its first token, with only
// its first block inflated; the declared size stays within what deflate can make of the input and within
// the caller's limit, and declaring less than the blocks hold is refused at the header.
TEST(BinaryStreamErrors, ABombIsRefusedAtItsFirstTokenWithOneBlockInflated) {
  const std::string zeros(32768, '\0');
  std::string blocks;
  std::string output;
  for (int i = 0; i < 100; ++i) {
    blocks += MsZipBlock(zeros, output);
    output += zeros;
  }
  const std::string header = BinaryHeader("bzip");
  const auto size = [](uint32_t value) { return BinaryXWriter().U32(value).tokens(); };
  const std::string file = header + size(static_cast<uint32_t>(output.size() + 16)) + blocks;
  ASSERT_LT(file.size(), 8000u);
  {
    BinaryStream stream;
    BinaryError error;
    ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << error.message;
    EXPECT_EQ(stream.size, output.size());
    BinaryCursor cursor(stream);
    EXPECT_EQ(cursor.Peek().kind, BinaryValueKind::Invalid);
    EXPECT_EQ(cursor.error().offset, 16u);
    EXPECT_EQ(cursor.error().message.rfind("unknown token number 0;", 0), 0u) << cursor.error().message;
    EXPECT_EQ(stream.inflated->largestWindow(), 32768u);
  }
  {
    BinaryStream stream;
    BinaryError error;
    EXPECT_FALSE(OpenBinaryStream(file, stream, error, output.size() - 1));
    EXPECT_EQ(error.offset, 16u);
    EXPECT_EQ(error.message, "the compressed file declares " + std::to_string(output.size() + 16) +
                                 " bytes uncompressed, more than the limit of " +
                                 std::to_string(output.size() - 1) +
                                 " bytes on an inflated stream (--max-inflated raises it)");
    EXPECT_TRUE(OpenBinaryStream(file, stream, error, output.size())) << error.message;
  }
  {
    const std::string shorter = header + size(2 * 32768 + 16) + blocks;
    BinaryStream stream;
    BinaryError error;
    EXPECT_FALSE(OpenBinaryStream(shorter, stream, error));
    EXPECT_NE(error.message.find("compressed block 3 would inflate past the declared size"),
              std::string::npos)
        << error.message;
  }
}

// The window's own contract, as a reader other than the cursor uses it: an empty fetch before anything is
// inflated has bytes to point at (a fuzzing finding), and a fetch past what was released is refused with a
// message rather than read.
TEST(MsZipWindow, AnEmptyFetchFirstAndAFetchOfReleasedBytes) {
  BinaryXWriter w;
  w.Name("Frame").Floats(std::vector<double>(100000, 0.25));  // more than the window holds at once
  const std::string file = CompressedFile(w.tokens());
  MsZipStream window;
  BinaryError error;
  ASSERT_TRUE(window.Open(std::string_view(file).substr(kBinaryHeaderSize), 1 << 20, error)) << error.message;
  EXPECT_NE(window.Fetch(0, 0), nullptr);
  const char* name = window.Fetch(6, 5);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name, 5), "Frame");
  window.Release(window.size());
  ASSERT_NE(window.Fetch(window.size() - 4, 4), nullptr);
  EXPECT_EQ(window.Fetch(0, 2), nullptr);
  EXPECT_EQ(window.error().message, "the inflated stream is read out of order at this byte");
  EXPECT_TRUE(window.Finish() == false);
}

// The window of a long stream read value by value holds a few blocks at most, whatever the stream's size;
// a name or string is held whole while it is the value being read, and stays valid across the next Take.
TEST(BinaryCursor, ReadsALongCompressedStreamThroughASmallWindow) {
  BinaryXWriter w;
  std::vector<double> values;
  for (int i = 0; i < 400000; ++i) {
    values.push_back(i % 1000);
  }
  const std::string longName(100000, 'n');
  w.Name("Mesh").Floats(values).Name(longName).String("after").Integers({7});
  const std::string file = CompressedFile(w.tokens());
  BinaryStream stream;
  BinaryError error;
  ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << error.message;
  BinaryCursor cursor(stream);
  EXPECT_EQ(cursor.Take().text, "Mesh");
  for (int i = 0; i < 400000; ++i) {
    const BinaryValue value = cursor.Take();
    ASSERT_EQ(value.kind, BinaryValueKind::Float);
    ASSERT_EQ(value.decimal, static_cast<float>(i % 1000));
  }
  EXPECT_LE(stream.inflated->largestWindow(), 8u * 32768);
  const BinaryValue name = cursor.Take();
  const BinaryValue string = cursor.Take();
  EXPECT_EQ(name.text.size(), longName.size());
  EXPECT_EQ(string.text, "after");
  EXPECT_EQ(cursor.Take().integer, 7u);
  EXPECT_EQ(cursor.Take().kind, BinaryValueKind::End);
  EXPECT_GE(stream.inflated->largestWindow(), longName.size());
  EXPECT_LE(stream.inflated->largestWindow(), 2 * longName.size() + 8 * 32768);
}

TEST(BinaryHeader, NamesTheBinaryFormatsOnly) {
  // Both formats are accepted, with either float size and with differing version digits.
  EXPECT_TRUE(IsBinaryHeader("xof 0303bin 0032"));
  EXPECT_TRUE(IsBinaryHeader("xof 0302bzip0064"));
  // Text is refused both plain and compressed, and so is a binary header that stops before its
  // float size.
  EXPECT_FALSE(IsBinaryHeader("xof 0303txt 0032"));
  EXPECT_FALSE(IsBinaryHeader("xof 0303tzip0032"));
  EXPECT_FALSE(IsBinaryHeader("xof 0303bin"));
}

}  // namespace
}  // namespace quelvar
