// The settings file's field reader on byte strings.
#include "console/field_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

namespace tonalvia {
namespace {

using namespace std::string_literals;

// A field expected in a sequence of reads: a number, a text, or a failure code.
struct Num {
  float v;
};
struct Text {
  std::string t;
};
struct Fails {
  int code;
};
using Expect = std::variant<Num, Text, Fails>;

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<Expect> reads;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

class FieldReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(FieldReaderTable, ReadsFieldsInTurn) {
  const ReaderCase& c = GetParam();
  std::size_t pos = 0;
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    const Expect& e = c.reads[i];
    if (const auto* num = std::get_if<Num>(&e)) {
      float v = -12345;
      ASSERT_EQ(readNumberField(c.bytes, pos, v), 0);
      EXPECT_EQ(v, num->v);
    } else if (const auto* text = std::get_if<Text>(&e)) {
      std::string t = "unchanged";
      ASSERT_EQ(readTextField(c.bytes, pos, t), 0);
      EXPECT_EQ(t, text->t);
    } else {
      // Both kinds of field fail alike where no field is left.
      const int code = std::get<Fails>(e).code;
      float v = -12345;
      std::size_t before = pos;
      EXPECT_EQ(readNumberField(c.bytes, pos, v), code);
      EXPECT_EQ(v, -12345) << "a failed read leaves the value alone";
      if (code == 62) {
        pos = before;
        std::string t = "unchanged";
        EXPECT_EQ(readTextField(c.bytes, pos, t), 62);
        EXPECT_EQ(t, "unchanged");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FieldReaderTable,
    testing::Values(
        ReaderCase{"comma_separated", "1,2,3", {Num{1}, Num{2}, Num{3}, Fails{62}}},
        ReaderCase{"blanks_before_and_after", "  12  ,  7", {Num{12}, Num{7}}},
        ReaderCase{"blank_ends_a_number", "1 2,5", {Num{1}, Num{2}, Num{5}}},
        ReaderCase{"line_feed_and_tab_inside_a_number_are_ignored",
                   "1\n2,\t3\t4,",
                   {Num{12}, Num{34}, Fails{62}}},
        ReaderCase{"crlf_ends_a_field", "5\r\n6\r\n", {Num{5}, Num{6}, Fails{62}}},
        ReaderCase{"lone_cr_ends_a_field", "5\r6", {Num{5}, Num{6}}},
        ReaderCase{"word_reads_zero", "Farbe,12abc,", {Num{0}, Num{12}}},
        ReaderCase{"empty_field_reads_zero", ",,4", {Num{0}, Num{0}, Num{4}}},
        ReaderCase{"numeric_forms",
                   "9.99999977648258E-3,.5,-2.5e-1,1D3,+7,1E+20,.100000001490116",
                   {Num{0.01f}, Num{0.5f}, Num{-0.25f}, Num{1000}, Num{7}, Num{1e20f}, Num{0.1f}}},
        ReaderCase{"rounded_to_32_bits", "0.1,16777217", {Num{0.1f}, Num{16777216.0f}}},
        ReaderCase{"overflow_is_failure_6", "1E39,5", {Fails{6}, Num{5}}},
        ReaderCase{"tiny_number_is_zero", "1E-60", {Num{0}}},
        ReaderCase{"nothing_left", "", {Fails{62}}}, ReaderCase{"only_blanks", "    ", {Fails{62}}},
        ReaderCase{"eof_mark",
                   "\x1a"
                   "1,2",
                   {Fails{62}, Fails{62}}},
        ReaderCase{"eof_mark_ends_a_number_and_then_the_file",
                   "12\x1a"
                   "3",
                   {Num{12}, Fails{62}}},
        ReaderCase{"quoted_text_keeps_commas_blanks_line_ends",
                   "\" a, b \",\"x\r\ny\"\r\n",
                   {Text{" a, b "}, Text{"x\r\ny"}, Fails{62}}},
        ReaderCase{"empty_quoted_text", "\"\",\"\"", {Text{""}, Text{""}, Fails{62}}},
        ReaderCase{"quoted_text_keeps_eof_mark",
                   "\"a\x1a"
                   "b\"",
                   {Text{"a\x1a"
                         "b"}}},
        ReaderCase{"unclosed_quote_runs_to_the_end", "\"abc,def", {Text{"abc,def"}, Fails{62}}},
        ReaderCase{"separator_after_quote_skips_blanks_tabs_lf",
                   "\"a\" \t\n ,\"b\"",
                   {Text{"a"}, Text{"b"}}},
        ReaderCase{"bytes_after_a_closing_quote_start_the_next_field",
                   "\"a\"b,\"c\"",
                   {Text{"a"}, Text{"b"}, Text{"c"}}},
        ReaderCase{"unquoted_text_keeps_blanks_drops_lf_and_tab",
                   "  Am Markt 3 ,a\tb\nc,d\r\n",
                   {Text{"Am Markt 3 "}, Text{"abc"}, Text{"d"}, Fails{62}}},
        ReaderCase{"unquoted_text_ends_at_eof_mark",
                   "ab\x1a"
                   "cd",
                   {Text{"ab"}, Fails{62}}},
        ReaderCase{"unquoted_text_may_be_empty", "x,\r\n", {Text{"x"}, Text{""}, Fails{62}}},
        ReaderCase{"code_page_437_bytes_pass_unchanged",
                   "\"H\x94rger\x84te\",T\x81"
                   "bingen",
                   {Text{"H\x94rger\x84te"}, Text{"T\x81"
                                                  "bingen"}}},
        ReaderCase{"a_quote_in_a_number_field_is_no_number", "\"7\",8", {Num{0}, Num{8}}},
        ReaderCase{"nul_bytes_are_ordinary", "\0a\0,\0"s, {Text{"\0a\0"s}, Text{"\0"s}}}),
    [](const testing::TestParamInfo<ReaderCase>& tp) { return std::string(tp.param.name); });

// Whatever the bytes, every successful read moves on, so a reader loop always ends, and nothing
// reads outside the bytes (the sanitizer build checks the latter).
TEST(FieldReader, AnyBytesEndInBoundedReads) {
  std::mt19937 rng(20240601);
  const std::string alphabet =
      "0123456789.,+-eEdD \"\r\n\t\x1a"
      "ab\x94\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 200, '\0');
    for (char& b : bytes) {
      b = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    std::size_t pos = 0;
    int reads = 0;
    for (;;) {
      const std::size_t before = pos;
      float v = 0;
      std::string t;
      const int code =
          (reads % 3 == 0) ? readTextField(bytes, pos, t) : readNumberField(bytes, pos, v);
      ASSERT_LE(pos, bytes.size());
      if (code == 62) break;
      ASSERT_TRUE(code == 0 || code == 6) << code;
      ASSERT_GT(pos, before) << "a read that succeeds consumes at least one byte";
      ++reads;
    }
    ASSERT_LE(reads, static_cast<int>(bytes.size()));
  }
}

// Bytes cut from a longer file (its first mebibyte): whether the field read from them may go on
// past the cut. A field is finished by what ends it (a closing quote, a separator, a blank after
// a number, the end-of-file mark); what follows that may lie past the cut.
struct CutCase {
  const char* bytes;
  bool number;
  bool unfinished;
};

TEST(FieldReader, SaysWhetherAFieldRunsOnToTheEndOfTheBytes) {
  // Unfinished: no closing quote yet; a line feed does not end an unquoted text; after "12" the
  // next byte could be a digit; no field started at all lies past the cut. The end-of-file mark
  // ends the bytes' fields: none lies past it.
  const CutCase cases[] = {
      {"\"abc\"", false, false},   {"\"abc\"\r", false, false}, {"\"abc", false, true},
      {"\"ab,c\r\n", false, true}, {"abc,", false, false},      {"abc\r", false, false},
      {"abc", false, true},        {"abc\n", false, true},      {"12,", true, false},
      {"12 ", true, false},        {"12\r", true, false},       {"12", true, true},
      {"1\n", true, true},         {"   ", true, true},         {"", false, true},
      {"\x1a", true, false},
  };
  for (const CutCase& c : cases) {
    std::size_t pos = 0;
    bool unfinished = !c.unfinished;
    float v = 0;
    std::string t;
    if (c.number) {
      readNumberField(c.bytes, pos, v, &unfinished);
    } else {
      readTextField(c.bytes, pos, t, &unfinished);
    }
    EXPECT_EQ(unfinished, c.unfinished) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(FieldReader, HugeFieldsAreReadInOnePass) {
  // One megabyte of digits overflows; one megabyte of text is one field.
  const std::string digits(1 << 20, '9');
  std::size_t pos = 0;
  float v = 0;
  EXPECT_EQ(readNumberField(digits, pos, v), 6);
  EXPECT_EQ(pos, digits.size());

  const std::string zeros = std::string(1 << 20, '0') + "5,";
  pos = 0;
  EXPECT_EQ(readNumberField(zeros, pos, v), 0);
  EXPECT_EQ(v, 5);

  const std::string line = std::string(1 << 20, 'x') + ",y";
  pos = 0;
  std::string t;
  EXPECT_EQ(readTextField(line, pos, t), 0);
  EXPECT_EQ(t.size(), std::size_t{1} << 20);
  EXPECT_EQ(readTextField(line, pos, t), 0);
  EXPECT_EQ(t, "y");
}

}  // namespace
}  // namespace tonalvia
