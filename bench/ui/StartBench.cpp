// Cold start of the program to its mapped main window, with many registered databases, against an empty
// Qt 6 window (bench_peer_window), in fresh processes on the current X display (for example inside
// xvfb-run, with or without a window manager: scripts/with-window-manager.sh). Each run is timed from the start of the process to the window system's note that its
// window, found by its title, is mapped; the process is then killed, and the next starts once the
// server is idle again.
//   bench_ui_StartBench [folder] [databases=50] [pairs=7] [other program]
// Given another program (another build's Orvandel in a folder of its own, registering the same
// databases), that program is the peer instead of the empty window: a change compared with what it
// changes.
// The program runs from a folder of its own: a copy of it and of the engine library, and a Config.cfg
// registering the databases (small files made there).
#include "support/BenchSupport.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TMapWatch {
public:
    TMapWatch()
    {
        int screenNumber = 0;
        FConnection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(FConnection)) {
            std::fprintf(stderr, "no X display (run this inside xvfb-run or an X session)\n");
            std::exit(2);
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, it.data->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
    }
    ~TMapWatch() { xcb_disconnect(FConnection); }

    // Starts args and waits until a top-level window titled title is mapped; the seconds that took. The
    // process is killed and reaped after.
    double Run(const std::vector<std::string> &args, const std::string &title)
    {
        Drain();
        std::fflush(stdout);
        const auto started = bench::Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
                _exit(126);
            std::vector<char *> argv;
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        double seconds = -1;
        while (seconds < 0) {
            pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                break;
            while (xcb_generic_event_t *e = xcb_poll_for_event(FConnection)) {
                const int type = e->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY && seconds < 0) {
                    // A window manager maps a new window inside a frame of its own, where the root does
                    // not see it: the window itself is watched, and one mapped before that counts now.
                    const xcb_window_t window = reinterpret_cast<xcb_create_notify_event_t *>(e)->window;
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(FConnection, window, XCB_CW_EVENT_MASK, &mask);
                    if (IsMapped(window) && TitleOf(window) == title)
                        seconds = bench::Seconds(started);
                }
                if (type == XCB_MAP_NOTIFY && seconds < 0) {
                    const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
                    if (TitleOf(map->window) == title)
                        seconds = bench::Seconds(started);
                }
                std::free(e);
            }
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        Settle();
        if (seconds < 0) {
            std::fprintf(stderr, "%s mapped no window titled \"%s\" within 30 s\n", args.front().c_str(),
                         title.c_str());
            std::exit(1);
        }
        return seconds;
    }

private:
    bool IsMapped(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, window), nullptr);
        const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
        return mapped;
    }
    std::string TitleOf(xcb_window_t window)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(FConnection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(FConnection, cookie, nullptr);
        std::string title;
        if (reply) {
            title.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return title;
    }
    // Lets the X server finish with the process it just lost before the next one starts: a server still
    // tearing down a client's windows answers the next client's first requests late.
    void Settle()
    {
        usleep(300000);
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }
    void Drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(FConnection))
            std::free(e);
    }

    xcb_connection_t *FConnection;
};

// This benchmark's own folder, where the program and the peer are built.
fs::path BuildFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

// A program folder of its own with a Config.cfg registering the databases.
std::string PrepareProgram(const fs::path &folder, int databases)
{
    const fs::path bin = folder / "bin", dbs = folder / "databases";
    fs::create_directories(bin);
    fs::create_directories(dbs);
    for (const char *file : {"Orvandel", "libsqlite3.so"})
        fs::copy_file(BuildFolder() / file, bin / file, fs::copy_options::overwrite_existing);
    std::ofstream cfg(bin / "Config.cfg");
    cfg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysConfig SaveAllRegDbInfo=\"True\" DllPath=\""
        << (bin / "libsqlite3.so").string() << "\">\n  <RegisterDb>\n";
    for (int i = 0; i < databases; ++i) {
        const fs::path db = dbs / ("db" + std::to_string(i) + ".db");
        if (!fs::exists(db) &&
            !bench::Succeeds({"sqlite3", db.string(), "create table t(id integer primary key, name text);"}))
            std::fprintf(stderr, "cannot make %s\n", db.string().c_str());
        cfg << "    <Database DbFile=\"" << db.string() << "\" DbName=\"库" << i << "\" HasPwd=\"False\"/>\n";
    }
    cfg << "  </RegisterDb>\n</SysConfig>\n";
    return (bin / "Orvandel").string();
}

} // namespace

int main(int argc, char **argv)
{
    const fs::path folder = argc > 1 ? argv[1] : fs::temp_directory_path() / "orv-start-bench";
    const int databases = argc > 2 ? std::atoi(argv[2]) : 50;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 7;
    const std::string program = PrepareProgram(folder, databases);
    const std::string peer = (BuildFolder() / "bench_peer_window").string();
    const std::string other = argc > 4 ? argv[4] : "";
    TMapWatch watch;
    bench::Pairs(
        "cold start to the mapped window, " + std::to_string(databases) + " databases registered", pairs,
        [&] { return watch.Run({program}, "Orvandel"); }, "program",
        [&] {
            return watch.Run(other.empty() ? std::vector<std::string>{peer, "Orvandel"} : std::vector{other},
                             "Orvandel");
        },
        other.empty() ? "empty Qt window" : other);
    return 0;
}
