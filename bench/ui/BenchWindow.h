#pragma once
// What the interface benchmarks share: a main window over a data module of their own (Config.cfg in a
// temporary folder naming the program's engine).
#include "model/DModule.h"
#include "script/HeapReuse.h"
#include "base/ProgramFolder.h"
#include "support/BenchSupport.h"
#include "ui/main/KvFormMain.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

struct TBenchWindow {
    std::string Folder;
    std::unique_ptr<TDModule> Module;
    std::unique_ptr<TKvFormMain> Form;
    explicit TBenchWindow(const std::string &folder) : Folder(folder)
    {
        // The heap as the program sets it up before its window: freed memory stays for reuse.
        orv::script::keepFreedMemoryForReuse();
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
