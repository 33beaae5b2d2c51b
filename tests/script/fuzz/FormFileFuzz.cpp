// libFuzzer target: any bytes through the form-description reader; only FormFileError may escape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/FormFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    orv::script::FormObject o = orv::script::parseFormText(text, "fuzz.dfm");
    (void)o;
  } catch (const orv::script::FormFileError&) {
  }
  return 0;
}
