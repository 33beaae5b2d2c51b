#pragma once
// Timing and memory readings shared by the benchmark programs.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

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

inline long RssKb() { return StatusKb("VmRSS:"); }

// Resets the peak resident size so that the next phase is measured alone.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace bench
