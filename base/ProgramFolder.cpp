#include "base/ProgramFolder.h"

#include "base/Exception.h"

#include <filesystem>

std::string InProgramFolder(const std::string &path)
{
    return path.empty() || path[0] == '/' ? path : ProgramFolder() + path;
}

std::string ExecutableFolder(const std::string &link)
{
    std::error_code ec;
    const std::string path = std::filesystem::read_symlink(link, ec).string();
    // No other folder may stand in: Config.cfg and the engine library would come from there.
    if (ec || path.empty() || path[0] != '/')
        throw Exception("无法确定程序所在的文件夹（“" + link + "”：" + (ec ? ec.message() : "不是绝对路径") +
                        "），程序无法启动：配置文件和SQLite动态库只从该文件夹读取。");
    return path.substr(0, path.rfind('/') + 1);
}

std::string ProgramFolder()
{
    static const std::string folder = ExecutableFolder("/proc/self/exe");
    return folder;
}
