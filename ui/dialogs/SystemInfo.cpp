/*
 * Reads the host name, an OS description, the effective user's name and the physical memory
 * through POSIX calls and QSysInfo, each on its own.
 */
#include "ui/dialogs/SystemInfo.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

QString ComputerName()
{
    char name[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

QString OperatingSystemDescription()
{
    return QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + ", " +
           QSysInfo::currentCpuArchitecture() + ")";
}

QString CurrentUserName()
{
    const passwd *pw = getpwuid(geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}
