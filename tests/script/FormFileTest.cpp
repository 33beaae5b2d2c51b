// The form-description reader: every value kind, nesting, and malformed files with their positions.
#include <gtest/gtest.h>

#include <fstream>

#include "script/FormFile.h"

using namespace orv::script;
using K = FormValue::Kind;

namespace {

// Wraps the property text in a minimal one-object form so each value is parsed exactly as a real
// property would be. It returns a default FormValue when nothing was parsed, so later checks never
// index an empty vector.
FormValue valueOf(const std::string& prop) {
  FormObject o = parseFormText("object F: TForm\n  P = " + prop + "\nend", "u.dfm");
  EXPECT_EQ(o.properties.size(), 1u);
  return o.properties.empty() ? FormValue{} : o.properties[0].value;
}

// Only the field that matches kind is checked: integer for Integer, real for Float, and str for
// both String and Ident. The other fields are zero or empty fillers.
struct ScalarCase {
  const char* text;
  K kind;
  int64_t integer;
  double real;
  const char* str;
};

TEST(FormFileValues, Scalars) {
  // Worked cases: "$FF" is hexadecimal 255. INT64_MIN parses only if the minus sign is taken
  // together with the digits. "''" inside quotes is one quote. Runs of quoted text and #codes join
  // into one string, so 'a'#13#10'b' becomes a, CR, LF, b. Codes written in decimal or with $ come
  // back as UTF-8 text. The trailing c after 3.25 is accepted.
  const ScalarCase cases[] = {
      {"42", K::Integer, 42, 0, ""},
      {"-7", K::Integer, -7, 0, ""},
      {"$FF", K::Integer, 255, 0, ""},
      {"-9223372036854775808", K::Integer, INT64_MIN, 0, ""},
      {"1.5", K::Float, 0, 1.5, ""},
      {"-2.5e3", K::Float, 0, -2500, ""},
      {"1E2", K::Float, 0, 100, ""},
      {"3.25c", K::Float, 0, 3.25, ""},
      {"'abc'", K::String, 0, 0, "abc"},
      {"'it''s'", K::String, 0, 0, "it's"},
      {"''", K::String, 0, 0, ""},
      {"'a'#13#10'b'", K::String, 0, 0, "a\r\nb"},
      {"#36825#26159", K::String, 0, 0, "这是"},
      {"#$41'B'", K::String, 0, 0, "AB"},
      {"'one ' +\n    'two'", K::String, 0, 0, "one two"},
      {"'表名'", K::String, 0, 0, "表名"},
      {"True", K::Ident, 0, 0, "True"},
      {"clBtnFace", K::Ident, 0, 0, "clBtnFace"},
      {"DataSource1.DataSet", K::Ident, 0, 0, "DataSource1.DataSet"},
  };
  for (const ScalarCase& c : cases) {
    // Tags any failure in this iteration with the input text, since all cases share one test.
    SCOPED_TRACE(c.text);
    FormValue v = valueOf(c.text);
    EXPECT_EQ(v.kind, c.kind);
    if (c.kind == K::Integer) {
      EXPECT_EQ(v.integer, c.integer);
    } else if (c.kind == K::Float) {
      EXPECT_DOUBLE_EQ(v.real, c.real);
    } else {
      EXPECT_EQ(v.text, c.str);
    }
  }
}

TEST(FormFileValues, SetsListsCollectionsBinary) {
  // Commas separate set names, and spaces after them are optional. An empty pair of brackets gives
  // an empty set, not an error.
  FormValue set = valueOf("[akLeft, akTop,akRight]");
  ASSERT_EQ(set.kind, K::Set);
  EXPECT_EQ(set.names, (std::vector<std::string>{"akLeft", "akTop", "akRight"}));
  EXPECT_TRUE(valueOf("[]").names.empty());

  // List items are separated only by line breaks. The + inside an item joins its strings, so the
  // list holds three items, not four.
  FormValue list = valueOf("(\n    'first'\n    'second' + 'half'\n    12)");
  ASSERT_EQ(list.kind, K::List);
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].text, "first");
  EXPECT_EQ(list.items[1].text, "secondhalf");
  EXPECT_EQ(list.items[2].integer, 12);

  FormValue coll =
      valueOf("<\n    item\n      FieldName = 'ID'\n      Width = 40\n    end\n    item [3]\n      Title.Caption = 'x'\n    end>");
  ASSERT_EQ(coll.kind, K::Collection);
  ASSERT_EQ(coll.collection.size(), 2u);
  // An item with no bracketed index has order -1. "item [3]" stores 3.
  EXPECT_EQ(coll.collection[0].order, -1);
  ASSERT_EQ(coll.collection[0].properties.size(), 2u);
  EXPECT_EQ(coll.collection[0].properties[1].name, "Width");
  EXPECT_EQ(coll.collection[1].order, 3);
  EXPECT_EQ(coll.collection[1].properties[0].name, "Title.Caption");
  EXPECT_TRUE(valueOf("<>").collection.empty());

  // Whitespace and line breaks inside braces are dropped, and the hex digits are kept as text in
  // their given case: "0A0B FF" plus "00" gives "0A0BFF00".
  FormValue bin = valueOf("{\n    0A0B FF\n    00}");
  ASSERT_EQ(bin.kind, K::Binary);
  EXPECT_EQ(bin.text, "0A0BFF00");
}

TEST(FormFile, NestedObjectsKindsAndComments) {
  const std::string text =
      "// form of the first unit\n"
      "object Form1: TForm1\n"
      "  Left = 10 // from the left\n"
      "  Caption = '窗口'\n"
      "  Font.Name = 'Tahoma'\n"
      "  object Panel1: TPanel\n"
      "    Align = alTop\n"
      "    inherited Button1: TButton [2]\n"
      "    end\n"
      "  end\n"
      "  inline Frame1: TFrame1\n"
      "  end\n"
      "  OBJECT TTimer\n"
      "  END\n"
      "end\n";
  FormObject f = parseFormText(text, "Unit1.dfm");
  EXPECT_EQ(f.name, "Form1");
  EXPECT_EQ(f.className, "TForm1");
  // Line numbers count from 1 and include comment lines, so the object on the second line reports
  // 2. Trailing // comments are skipped.
  EXPECT_EQ(f.line, 2);
  ASSERT_EQ(f.properties.size(), 3u);
  EXPECT_EQ(f.properties[2].name, "Font.Name");
  // find matches property names without regard to case. A dotted name such as Font.Name stays one
  // property.
  ASSERT_NE(f.find("caption"), nullptr);
  EXPECT_EQ(f.find("caption")->value.text, "窗口");
  EXPECT_EQ(f.find("Left")->line, 3);
  ASSERT_EQ(f.children.size(), 3u);
  const FormObject& panel = f.children[0];
  EXPECT_EQ(panel.className, "TPanel");
  ASSERT_EQ(panel.children.size(), 1u);
  EXPECT_EQ(panel.children[0].kind, FormObject::Kind::Inherited);
  EXPECT_EQ(panel.children[0].order, 2);
  EXPECT_EQ(f.children[1].kind, FormObject::Kind::Inline);
  // Keywords are case-insensitive. An object written without a name gets an empty name and keeps
  // its class.
  EXPECT_EQ(f.children[2].name, "");
  EXPECT_EQ(f.children[2].className, "TTimer");
}

struct BadCase {
  const char* text;
  const char* error;
};

TEST(FormFile, MalformedFilesNameTheirPosition) {
  // Each message has the form file(line:column) followed by the text, with columns counted from 1.
  // For "  Left 1", the 1 sits at column 8. A range error points at the number's first digit
  // (column 10). A bad suffix points at the first letter: in "12px", p is at column 12.
  // Unterminated text and input that ends early point just past the last character of the line.
  const BadCase cases[] = {
      {"", "f.dfm(1:1): \"object\" expected"},
      {"form F: TForm\nend", "f.dfm(1:1): \"object\" expected"},
      {"object F: TForm\n  Left = 1\n", "f.dfm(3:1): \"end\" expected"},
      {"object F: TForm\n  Left 1\nend", "f.dfm(2:8): \"=\" expected"},
      {"object F: TForm\n  Caption = 'abc\nend", "f.dfm(2:17): unterminated string"},
      {"object F: TForm\n  Left = 99999999999999999999\nend", "f.dfm(2:10): number out of range"},
      {"object F: TForm\n  Left = 12px\nend", "f.dfm(2:12): unexpected character after a number"},
      {"object F: TForm\n  Anchors = [akLeft akTop]\nend", "f.dfm(2:21): \",\" expected"},
      {"object F: TForm\n  Data = {0A 0G}\nend", "f.dfm(2:15): hexadecimal digit expected"},
      {"object F: TForm\n  Data = {0A0}\nend", "f.dfm(2:10): odd number of hexadecimal digits"},
      {"object F: TForm\n  Items = <\n    Width = 3\n  >\nend", "f.dfm(3:5): \"item\" expected"},
      {"object F: TForm\n  Lines = ('a'\nend", "f.dfm(3:4): \")\" expected"},
      {"object F: TForm\n  Lines = ('a'", "f.dfm(2:15): \")\" expected"},
      {"object F: TForm\n  Caption = 'a' +\nend", "f.dfm(3:1): string expected after \"+\""},
      {"object F: TForm\n  Caption = #\nend", "f.dfm(2:14): character code expected"},
      {"object F: TForm\n  Caption = #1114112\nend", "f.dfm(2:20): character code out of range"},
      {"object F: TForm\n  Left = @\nend", "f.dfm(2:10): value expected, found \"@\""},
      {"object F: TForm\nend\nobject G: TForm\nend", "f.dfm(3:1): text after the last \"end\""},
      {"object F: TForm\n  object : TButton\n  end\nend", "f.dfm(2:10): identifier expected"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseFormText(c.text, "f.dfm");
      // Reached only if parsing returned, meaning the malformed text was accepted.
      ADD_FAILURE() << "no error";
    } catch (const FormFileError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(FormFile, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  // 5000 nested object openings, and below them 5000 open parentheses. Each must end in a
  // FormFileError that this test can catch.
  for (int i = 0; i < 5000; ++i) text += "object A: TPanel\n";
  EXPECT_THROW(parseFormText(text, "deep.dfm"), FormFileError);
  std::string lists = "object F: TForm\n  P = " + std::string(5000, '(') + "\nend";
  EXPECT_THROW(parseFormText(lists, "deep.dfm"), FormFileError);
}

TEST(FormFile, ReadsAFileWithItsEncodingAndNamesAMissingOne) {
  const std::string path = ::testing::TempDir() + "formfile_bom.dfm";
  {
    // The inner scope closes the stream before reading. Binary mode keeps the UTF-8 byte-order
    // mark exactly as written, so readFormFile must skip it before the object keyword.
    std::ofstream f(path, std::ios::binary);
    f << "\xEF\xBB\xBFobject F: TForm\n  Caption = '数据'\nend\n";
  }
  EXPECT_EQ(readFormFile(path).find("Caption")->value.text, "数据");
  try {
    readFormFile(path + ".none");
    ADD_FAILURE();
  } catch (const FormFileError& e) {
    // The error for a missing file must name the path that was asked for.
    EXPECT_NE(std::string(e.what()).find(".none"), std::string::npos);
  }
}

}  // namespace
