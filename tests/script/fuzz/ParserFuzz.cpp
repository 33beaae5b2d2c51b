// libFuzzer target: any bytes through the preprocessor, lexer and parser, as a module and as
// registration texts. Includes resolve to a fixed small text so that the include path is exercised.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/Parser.h"

using namespace orv::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    Diagnostics diag;
    int32_t id = diag.addFile("fuzz");
    Preprocessor pp(
        diag,
        [](const std::string&, std::string& t, std::string& shown, std::string&) {
          t = "const IncludedValue = 1;";
          shown = "inc.pas";
          return true;
        },
        [](const std::string& d) { return d.size() % 2 == 0; });
    pp.start(text, id);
    Parser p(pp, diag);
    auto m = p.parseModule();
    (void)m;
  }
  {
    Diagnostics diag;
    int32_t id = diag.addFile("decl");
    Preprocessor pp(diag, nullptr, nullptr);
    pp.start(text, id);
    Parser p(pp, diag);
    auto r = p.parseHeaderText();
    (void)r;
  }
  return 0;
}
