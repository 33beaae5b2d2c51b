#pragma once
// What the interface benchmarks share: a main window over a data module of their own (Config.cfg in a
// temporary folder naming the program's engine), wall-clock timing and the resident memory.
#include "model/DModule.h"
#include "sqlite/LiteCall.h"
#include "ui/KvFormMain.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

inline long RssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct TBenchWindow {
    std::string Folder;
    std::unique_ptr<TDModule> Module;
    std::unique_ptr<TKvFormMain> Form;
    explicit TBenchWindow(const std::string &folder) : Folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string cfg = folder + "/Config.cfg";
        std::ofstream(cfg) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysConfig DllPath=\"" << ProgramFolder()
                           << "libsqlite3.so\" ShowMemoryDb=\"False\"/>\n";
        Module = std::make_unique<TDModule>(cfg);
        Form = std::make_unique<TKvFormMain>(Module->Pool(), Module->Config());
    }
    ~TBenchWindow()
    {
        Form.reset();
        Module.reset();
    }
};

} // namespace bench
