#pragma once
// Timing and memory readings shared by the benchmark programs.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }
inline double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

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
    rusage u {};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long RssKb() { return StatusKb("VmRSS:"); }

// Resets the peak resident size so that the next phase is measured alone.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace bench
