// libFuzzer target: any bytes as a whole program through compile and run, with the run-time library
// and a print routine. A watchdog stops each run after a short time (a second request ends its
// finally blocks too), so endless loops are cut, not reported as hangs.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "script/ScriptEngine.h"

using namespace orv::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ScriptEngine e;
  e.addModule("KvPascal");
  e.addCode("KvPascal", text);
  size_t printed = 0;
  e.registerRoutine("procedure print(st: variant);", [&printed](HostCall& c) { printed += valueToText(c.arg(0)).size(); });
  e.onUsedUnit = [](const std::string&, std::string& src) {
    src = "unit U; interface var UV: Integer; implementation initialization UV := 1; finalization UV := 0; end.";
    return true;
  };
  e.onInclude = [](const std::string&, std::string& t) {
    t = "const IncludedValue = 1;";
    return true;
  };
  e.setMaxCallDepth(200);
  e.setStopGrace(20);
  if (!e.compile()) return 0;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
      e.stopFlag().request();
      if (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) e.stopFlag().request();
    }
  });
  e.run();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  return 0;
}
