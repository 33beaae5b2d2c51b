#pragma once
// Timing and memory readings shared by the benchmark programs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }
// CPU seconds of the calling thread so far: what a step costs whatever else the machine runs.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// A line of /proc/self/status in kB, e.g. StatusKb("VmHWM:").
inline long StatusKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    return 0;
}

// Processor time (user and system) of this process, or of its ended children, in seconds: unlike the
// wall clock, not stretched when other programs share the processors.
inline double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long RssKb() { return StatusKb("VmRSS:"); }

// Resets the peak resident size so that the next phase is measured alone.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The three load averages of /proc/loadavg, as printed with every figure.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return "load average " + a + " " + b + " " + c;
}

// Median, minimum and maximum of a set of timings.
struct TSpread {
    double Median = 0, Min = 0, Max = 0;
};
inline TSpread Spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}
inline std::string Describe(const TSpread &s, const char *unit = "s", double scale = 1)
{
    char line[128];
    std::snprintf(line, sizeof line, "median %.3f %s (%.3f-%.3f)", s.Median * scale, unit, s.Min * scale,
                  s.Max * scale);
    return line;
}

// One line of a figure's spread under its name, indented below a heading.
inline void PrintSpread(const char *name, const std::vector<double> &values, const char *unit)
{
    std::printf("  %-28s %s\n", name, Describe(Spread(values), unit).c_str());
}

// Runs a and b in turn, pairs times (a b a b ...), after one run of each not counted; each returns its
// seconds. Prints both spreads, the spread of the ratios a/b pair by pair, and the load average.
inline TSpread Pairs(const std::string &what, int pairs, const std::function<double()> &a, const std::string &aName,
                     const std::function<double()> &b, const std::string &bName)
{
    a();
    b();
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < pairs; ++i) {
        as.push_back(a());
        bs.push_back(b());
        ratios.push_back(as.back() / bs.back());
    }
    const TSpread r = Spread(ratios);
    std::printf("%s, %d pairs: %s %s; %s %s; ratio median %.2f (%.2f-%.2f); %s\n", what.c_str(), pairs, aName.c_str(),
                Describe(Spread(as)).c_str(), bName.c_str(), Describe(Spread(bs)).c_str(), r.Median, r.Min, r.Max,
                LoadAverage().c_str());
    std::fflush(stdout);
    return r;
}

// Runs a program to its end, its output to outFile (or /dev/null); its wait status. extraEnv entries are
// "NAME=value".
inline int Spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {},
                 const std::string &outFile = "/dev/null")
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string &e : extraEnv)
            putenv(const_cast<char *>(e.c_str()));
        if (std::freopen(outFile.c_str(), "w", stdout) == nullptr)
            _exit(126);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The seconds a program took to its end; exits when it fails.
inline double RunProcess(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {},
                         const std::string &outFile = "/dev/null")
{
    const auto started = Clock::now();
    const int status = Spawn(args, extraEnv, outFile);
    const double seconds = Seconds(started);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", args.front().c_str(), status);
        std::exit(1);
    }
    return seconds;
}

// Whether a program ends well; what it writes to either stream is dropped.
inline bool Succeeds(std::vector<std::string> args, const std::vector<std::string> &extraEnv = {})
{
    args.insert(args.begin(), {"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"});
    const int status = Spawn(args, extraEnv);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The python interpreter binary a peer runs, by its real path: ORV_BENCH_PYTHON, else /usr/bin/python3,
// else the binary that python3 on the PATH runs (a wrapper such as a version manager's shim is passed
// by, since its own start-up is no part of the peer's work). folder takes a scratch file.
inline std::string PythonInterpreter(const std::string &folder)
{
    if (const char *given = std::getenv("ORV_BENCH_PYTHON"))
        return std::filesystem::canonical(given).string();
    if (std::filesystem::exists("/usr/bin/python3"))
        return std::filesystem::canonical("/usr/bin/python3").string();
    const std::string answer = folder + "/python-executable.txt";
    if (Spawn({"python3", "-c", "import sys; print(sys.executable)"}, {}, answer) != 0)
        return "python3";
    std::string path;
    std::getline(std::ifstream(answer), path);
    return path.empty() ? "python3" : std::filesystem::canonical(path).string();
}

// A folder whose libsqlite3.so.0 is the program's engine library, for LD_LIBRARY_PATH: python's sqlite3
// module then runs on the same engine as the program.
inline std::string PeerLibraryFolder(const std::string &folder, const std::string &engine)
{
    const std::filesystem::path dir = std::filesystem::path(folder) / "peer-lib";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "libsqlite3.so.0");
    std::filesystem::create_symlink(std::filesystem::absolute(engine), dir / "libsqlite3.so.0");
    return dir.string();
}

} // namespace bench
