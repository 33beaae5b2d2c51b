#include "base/ProgramFolder.h"

#include <unistd.h>

std::string InProgramFolder(const std::string &path)
{
    return path.empty() || path[0] == '/' ? path : ProgramFolder() + path;
}

std::string ProgramFolder()
{
    static const std::string folder = [] {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
            return std::string("./");
        std::string path(buf, static_cast<size_t>(n));
        return path.substr(0, path.rfind('/') + 1);
    }();
    return folder;
}
