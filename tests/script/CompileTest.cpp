// Compile errors, units and includes from the search folders, and the editor's templates.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

// Each case must fail to compile and report exactly its listed errors, in order, as
// "KvPascal(line:column): text"; the second case shows an undeclared name used twice is reported
// once, and the third that the later "if i then" line adds no error after the missing ';'.
TEST(CompileErrors, EachErrorReportedOnceWithPlace) {
  struct Case {
    const char* code;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"var i: Integer;\nbegin\n  i := 'x';\n  Foo(i);\nend.",
       {"KvPascal(3:8): Incompatible types: 'Integer' and 'Char'", "KvPascal(4:3): Undeclared identifier: 'Foo'"}},
      {"begin\n  x := 1;\n  x := 2;\nend.", {"KvPascal(2:3): Undeclared identifier: 'x'"}},
      {"var i: Integer;\nbegin\n  i := 1\n  i := 2;\n  if i then ;\nend.", {"KvPascal(4:3): ';' expected but identifier 'i' found"}},
      {"begin\n  for := 1;\n  while do ;\nend.",
       {"KvPascal(2:7): Identifier expected but ':=' found", "KvPascal(3:9): Expression expected but 'do' found"}},
      {"type TA = class procedure M; end;\nbegin end.", {"KvPascal(1:27): Unsatisfied forward or external declaration: 'TA.M'"}},
      {"begin\n  print('unterminated);\nend.", {"KvPascal(2:9): Unterminated string"}},
      {"type T = class class var F: Integer; end;\nbegin end.", {"KvPascal(1:16): Class variables are not supported"}},
      {"type R = record\n  class var F: Integer;\nend;\nbegin end.", {"KvPascal(2:3): Class variables are not supported"}},
  };
  // EXPECT_EQ compares whole vectors, so an extra, missing or repeated error fails the case; the
  // streamed source names which case failed.
  for (const Case& c : cases) {
    Outcome o = runScript(c.code);
    EXPECT_FALSE(o.compiled) << c.code;
    EXPECT_EQ(o.errors, c.errors) << c.code;
  }
}

// An error inside an include carries the include file's path, built from the search folder, and
// the line and column within that file rather than within the script.
TEST(CompileErrors, ErrorInIncludeNamesTheIncludeFile) {
  ScriptEngine e;
  e.setSearchPath(dataDir() + "/errors");
  Outcome o = runScript("{$I broken.inc}\nbegin end.", &e);
  ASSERT_EQ(o.errors.size(), 1u);
  EXPECT_EQ(o.errors[0], dataDir() + "/errors/broken.inc(2:10): Undeclared type 'UnknownType'");
}

// Nothing after "end." is read, so even an unclosed '{' there does not stop the program from
// compiling and printing.
TEST(CompileErrors, TextAfterFinalEndIsIgnored) {
  Outcome o = runScript("begin print(1); end.\nthis is not { code");
  EXPECT_TRUE(o.compiled);
  EXPECT_EQ(o.out, "1");
}

// One row of the search-path table; the test name comes from name.
struct SearchCase {
  const char* name;
  const char* path;  // folders below the data folder, ';'-separated; "" entries stay empty
  const char* code;
  const char* expected;  // output, or the first error
};

class SearchPathTest : public ::testing::TestWithParam<SearchCase> {};

// The spec is turned into a real search path entry by entry, keeping empty entries so their
// position is tested: ";second;third" becomes ";D\second;D\third" and "first;" becomes "D\first;",
// where D is the data folder.
TEST_P(SearchPathTest, FindsUnitsAndIncludes) {
  const SearchCase& c = GetParam();
  ScriptEngine e;
  std::string path, spec = c.path;
  for (size_t b = 0;;) {
    size_t x = spec.find(';', b);
    std::string entry = spec.substr(b, x == std::string::npos ? std::string::npos : x - b);
    // A separator is added before every entry but the first, including empty ones, so the count of
    // ';' matches the spec.
    if (b) path += ";";
    if (!entry.empty()) path += dataDir() + "\\" + entry;  // written the Windows way on purpose
    if (x == std::string::npos) break;
    b = x + 1;
  }
  e.setSearchPath(path);
  Outcome o = runScript(c.code, &e);
  // A compiled program must print expected exactly; a failed one only needs its first error to
  // contain expected.
  if (o.compiled)
    EXPECT_EQ(o.out, c.expected);
  else
    EXPECT_NE(o.errors.at(0).find(c.expected), std::string::npos) << o.errors[0];
}

// Includes resolve to the last folder holding the file, units to the first, so the same folder
// list gives "third" for shared.inc and "second" for Common.
const SearchCase kSearch[] = {
    {"IncludeFromLastFolderHoldingIt", "first;second;third", "{$I shared.inc}\nbegin print(Origin); end.", "third"},
    {"TrailingSemicolon", "first;", "{$INCLUDE shared.inc}\nbegin print(Origin); end.", "first"},
    {"UnitFromFirstFolderHoldingIt", ";second;third", "uses Common;\nbegin print(Where); end.", "second"},
    {"UnitWithBomAndChinese", "second", "uses Greeting;\nbegin print(Hello + IntToStr(Length(Hello))); end.", "你好6"},
    {"UnitInGbk", "second", "uses Legacy;\nbegin print(Text); end.", "你好"},
    {"MissingUnit", "first;second", "uses Nowhere;\nbegin end.", "KvPascal(1:6): Unit not found: 'Nowhere'"},
    {"UsesCycle", "second", "uses CycA;\nbegin end.", "CycB.pas(3:6): Circular unit reference to 'CycA'"},
    {"MissingInclude", "first", "{$I none.inc}\nbegin end.", "KvPascal(1:1): Include file not found: 'none.inc'"},
};

INSTANTIATE_TEST_SUITE_P(Folders, SearchPathTest, ::testing::ValuesIn(kSearch),
                         [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// A hook that returns true supplies the unit's source ahead of the search folders; returning false
// leaves the lookup to them.
TEST(UnitHook, SuppliedUnitWinsOverSearchFolders) {
  ScriptEngine e;
  e.setSearchPath(dataDir() + "/second");
  e.onUsedUnit = [](const std::string& name, std::string& src) {
    if (name != "Common") return false;
    src = "unit Common; interface function Where: string; implementation function Where: string; begin Result := 'hook'; end; end.";
    return true;
  };
  Outcome o = runScript("uses Common;\nbegin print(Where); end.", &e);
  EXPECT_EQ(o.out, "hook");
}

// Every unit in the new-script template's uses list must be known, and the empty body must run
// with status Ok.
TEST(Templates, NewScriptTemplateRuns) {
  Outcome o = runScript(
      "uses\n  SysUtils,Classes,StrUtils,WideStrings,Graphics,Controls,StdCtrls,Dialogs,Variants,DB,ADODB,GridsEh,\n"
      "Forms,DBGridEh,DbAccess,DbComps,MemDataSet;\nbegin\n\nend.");
  EXPECT_TRUE(o.compiled) << (o.errors.empty() ? "" : o.errors[0]);
  EXPECT_EQ(o.run.status, RunResult::Ok);
}

// The shared-unit template text must compile on its own as a unit and also serve as MyLib when the
// hook supplies it, so a program can call its max.
TEST(Templates, SharedUnitTemplateCompilesWithItsName) {
  const std::string unit =
      "Unit MyLib; //单元名称\n  uses //要引用的单元库\n\n//要声明的函数过程,如:\nfunction max(x,y: integer): integer;\n\n"
      "implementation\n\n//函数的实现过程，如：\nfunction max(x,y: integer): integer;\nbegin\n  if x > y then result := x\n"
      "  else result := y;\nend;\n//函数的实现过程，如：\nend. //单元结束";
  ScriptEngine e;
  e.onUsedUnit = [&](const std::string& name, std::string& src) {
    src = unit;
    return name == "MyLib";
  };
  Outcome asUnit = runScript(unit, &e);
  EXPECT_TRUE(asUnit.compiled) << (asUnit.errors.empty() ? "" : asUnit.errors[0]);
  Outcome used = runScript("uses MyLib;\nbegin print(max(3, 9)); end.", &e);
  EXPECT_EQ(used.out, "9");
}

}  // namespace
