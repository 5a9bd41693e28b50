#pragma once

// What the service's load drivers share: one thread on epoll with plain
// non-blocking sockets (so that a driver's own cost stays small and flat in
// the number of connections), players' pauses kept in a time-ordered queue,
// the measured window of a step with the service's CPU time across it, the
// few lines of HTTP a driver writes and reads, and the command line.
#include "process_cpu.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace load {

using Clock = std::chrono::steady_clock;

inline Clock::duration to_duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

inline double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A player's pause before a move: from half to one and a half times the mean.
inline double pause_ms(std::minstd_rand &rng, double mean_ms) {
    return mean_ms * (0.5 + double(rng() % 1000) / 1000.0);
}

// The value a share `q` (0 to 1) of `values` stays below; sorts them.
inline double quantile(std::vector<double> &values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    if (!std::is_sorted(values.begin(), values.end())) {
        std::sort(values.begin(), values.end());
    }
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// Text in replies

inline std::optional<long> number_after(std::string_view body, std::string_view key) {
    const size_t at = body.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const char *p = body.data() + at + key.size();
    char *end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) {
        return std::nullopt;
    }
    return value;
}

// The text from just after `key` to the next double quote.
inline std::string text_after(std::string_view body, std::string_view key) {
    const size_t at = body.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + key.size();
    const size_t end = body.find('"', start);
    return end == std::string_view::npos ? std::string() : std::string(body.substr(start, end - start));
}

// HTTP

// Appends a request to the service's API: the bearer token when there is
// one, a JSON body (possibly empty).
inline void append_request(std::string &out, std::string_view method, std::string_view path, std::string_view token,
                           std::string_view body) {
    out.append(method).append(" /api/v1").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    if (!token.empty()) {
        out.append("Authorization: Bearer ").append(token).append("\r\n");
    }
    out.append("Content-Type: application/json\r\nContent-Length: ")
        .append(std::to_string(body.size()))
        .append("\r\n\r\n")
        .append(body);
}

// The first whole reply in `in` (status line, headers, Content-Length bytes
// of body): its body, its status in `*status` and in `*size` the bytes it
// takes up in `in`; nothing while it is still arriving.
inline std::optional<std::string_view> reply_in(std::string_view in, int *status, size_t *size) {
    const size_t head_end = in.find("\r\n\r\n");
    if (head_end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = in.substr(0, head_end);
    *status = head.size() > 12 ? std::atoi(head.data() + 9) : 0;
    size_t length = 0;
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos;) {
        at += 2;
        if (head.size() - at > 15 && strncasecmp(head.data() + at, "content-length:", 15) == 0) {
            length = size_t(std::strtoul(head.data() + at + 15, nullptr, 10));
        }
    }
    if (in.size() < head_end + 4 + length) {
        return std::nullopt;
    }
    *size = head_end + 4 + length;
    return in.substr(head_end + 4, length);
}

// The registration of the `n`th player of a driver: a phone number of its
// own under `phone_prefix`, an address under `email_prefix`.
inline std::string registration_body(const char *phone_prefix, const char *email_prefix, size_t n) {
    char phone[32];
    std::snprintf(phone, sizeof phone, "%s%07zu", phone_prefix, n);
    return std::string("{\"phone\":\"") + phone + "\",\"email\":\"" + email_prefix + std::to_string(n) +
           "@tovi.test\",\"password\":\"bench-pass\",\"country_code\":\"+509\","
           "\"country\":\"Haiti\",\"referral_code\":null}";
}

// Timing

// What players will do later, earliest first.
template <typename Item>
class Wakes {
public:
    void after_ms(double ms, Item item) { queue_.push({Clock::now() + to_duration(ms / 1000.0), item}); }
    void clear() { queue_ = {}; }

    // Hands `due` every item whose time has come, earliest first; answers
    // how long the loop may wait for the next one, in ms (50 at the most,
    // so that it looks at its clock that often).
    template <typename Due>
    int run_due(Due due) {
        const Clock::time_point now = Clock::now();
        while (!queue_.empty() && queue_.top().at <= now) {
            const Item item = queue_.top().item;
            queue_.pop();
            due(item);
        }
        if (queue_.empty()) {
            return 50;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.top().at - now).count();
        return int(std::clamp<long long>(wait, 0, 50));
    }

private:
    struct Wake {
        Clock::time_point at;
        Item item;
        bool operator<(const Wake &other) const { return at > other.at; }  // the earliest on top
    };
    std::priority_queue<Wake> queue_;
};

// The measured stretch of a step. It opens once every player is under way
// (the first requests all come at once, which no steady state has), or a
// minute after the step began, and never before a warm-up has passed; what
// was sent before it or answered after it does not count. The service's
// CPU time is read as it opens and as it closes.
class Window {
public:
    static constexpr std::chrono::seconds READY_WITHIN{60};

    Window(pid_t server, double warmup_s, double seconds) : server_(server), warmup_(warmup_s), seconds_(seconds) {}

    void begin() {
        begun_ = Clock::now();
        start_ = Clock::time_point::max();
        end_ = Clock::time_point::max();
        cpu_read_ = false;
        cpu_before_ = cpu_after_ = 0;
    }
    Clock::time_point begun() const { return begun_; }
    // How long a step may run at the most.
    Clock::time_point limit() const { return begun_ + READY_WITHIN + to_duration(warmup_ + seconds_); }

    // For the loop's `done`: opens the window once `ready`; true once it is over.
    bool over(bool ready) {
        const Clock::time_point now = Clock::now();
        if (start_ == Clock::time_point::max() && (ready || now >= begun_ + READY_WITHIN)) {
            start_ = std::max(now, begun_ + to_duration(warmup_));
            end_ = start_ + to_duration(seconds_);
        }
        if (!cpu_read_ && now >= start_) {
            cpu_before_ = process_cpu_ticks(server_);
            cpu_read_ = true;
        }
        return now >= end_;
    }
    void close() { cpu_after_ = process_cpu_ticks(server_); }

    bool counts(Clock::time_point sent, Clock::time_point answered) const {
        return sent >= start_ && answered <= end_;
    }
    bool holds(Clock::time_point at) const { return at >= start_ && at <= end_; }
    double seconds() const { return seconds_; }
    double server_cpu_us() const { return double(cpu_after_ - cpu_before_) * 1e6 / double(sysconf(_SC_CLK_TCK)); }

private:
    pid_t server_;
    double warmup_;
    double seconds_;
    Clock::time_point begun_;
    Clock::time_point start_ = Clock::time_point::max();
    Clock::time_point end_ = Clock::time_point::max();
    bool cpu_read_ = false;
    long cpu_before_ = 0;
    long cpu_after_ = 0;
};

// Sockets

// One socket of a driver, edge-triggered on the loop's epoll. A driver
// derives its own from it and gets that back from the loop's callbacks.
struct Connection {
    int fd = -1;
    std::string in;
    std::string out;
    size_t out_sent = 0;
};

class Loop {
public:
    explicit Loop(int port) : port_(port), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}
    ~Loop() { ::close(epoll_); }
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    // Connects to the service, without waiting for the connection to be
    // made; false when there is no socket to be had.
    bool open(Connection &c, int player_index) {
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) {
            return false;
        }
        const int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Players come from many loopback addresses, as they would from
        // many phones, so that a limit per address is not what is measured.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7f000000u | (2u + unsigned(player_index % 250)) << 8 | 1u);
        ::bind(c.fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(c.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
            ::close(c.fd);
            c.fd = -1;
            return false;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        ev.data.ptr = &c;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
        clear(c);
        return true;
    }

    void close(Connection &c) {
        if (c.fd >= 0) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
            c.fd = -1;
        }
        clear(c);
    }

    // Writes what `c.out` still holds; false when the connection broke. A
    // full buffer, or a connection still being made, waits for EPOLLOUT.
    static bool flush(Connection &c) {
        while (c.out_sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.out_sent, c.out.size() - c.out_sent, MSG_NOSIGNAL);
            if (n < 0) {
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN;
            }
            c.out_sent += size_t(n);
        }
        c.out.clear();
        c.out_sent = 0;
        return true;
    }

    // Reads all that has arrived into `c.in`; false when the peer closed the
    // connection or it broke.
    static bool receive(Connection &c) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, size_t(n));
                continue;
            }
            return n != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Turns of the loop in which epoll_wait came back more than 5 ms after
    // its time-out inside `window`: the driver itself held up (another
    // program on its core), so every request in flight looks that much
    // slower. Counted once a window is given.
    struct Stalls {
        long count = 0;
        double max_ms = 0;
    };
    void count_stalls_in(const Window *window) {
        stall_window_ = window;
        stalls_ = {};
    }
    const Stalls &stalls() const { return stalls_; }

    // Runs until `done()` or `limit`. `due()` does what has come due and
    // answers how long the wait may last, in ms; it runs before each wait
    // and after each turn's events. A connection that can be written to is
    // flushed (`broken(c)` when that fails); one that has something to read,
    // or was closed by the peer, goes to `readable(c)`.
    template <typename Derived, typename Done, typename Due, typename Broken, typename Readable>
    void run_until(Done done, Clock::time_point limit, Due due, Broken broken, Readable readable) {
        std::vector<epoll_event> events(1024);
        while (!done() && Clock::now() < limit) {
            const int timeout_ms = due();
            const Clock::time_point before = stall_window_ ? Clock::now() : Clock::time_point();
            const int n = epoll_wait(epoll_, events.data(), int(events.size()), timeout_ms);
            if (stall_window_) {
                const double late_ms = ms_between(before, Clock::now()) - timeout_ms;
                if (late_ms > 5.0 && stall_window_->holds(before)) {
                    ++stalls_.count;
                    stalls_.max_ms = std::max(stalls_.max_ms, late_ms);
                }
            }
            for (int i = 0; i < n; ++i) {
                auto &c = *static_cast<Derived *>(static_cast<Connection *>(events[size_t(i)].data.ptr));
                if (c.fd < 0) {
                    continue;
                }
                if ((events[size_t(i)].events & EPOLLOUT) && !flush(c)) {
                    broken(c);
                }
                if (c.fd >= 0 && (events[size_t(i)].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                    readable(c);
                }
            }
            due();
        }
    }

private:
    static void clear(Connection &c) {
        c.in.clear();
        c.out.clear();
        c.out_sent = 0;
    }

    int port_;
    int epoll_;
    const Window *stall_window_ = nullptr;
    Stalls stalls_;
};

// Command line

// What both drivers are told: the service's port and process, the steps
// (how many games or matches at once), the window's length and the
// players' mean pause.
struct Options {
    int port = 0;
    int server_pid = 0;
    std::vector<int> steps;
    double seconds = 10.0;
    double think_ms = 100;
};

inline std::vector<int> parse_list(const char *text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

// Reads "--name value" pairs into `o`, the steps from `steps_option` (a
// list like `steps_example`); a name of the driver's own goes to
// `other(name, value)`, which answers whether it knew it. False, with a
// line on stderr, when an option is unknown or a needed one is missing.
template <typename Other>
bool parse_options(int argc, char **argv, std::string_view steps_option, const char *steps_example, Options &o,
                   Other other) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--port") {
            o.port = std::atoi(value);
        } else if (name == "--server-pid") {
            o.server_pid = std::atoi(value);
        } else if (name == steps_option) {
            o.steps = parse_list(value);
        } else if (name == "--seconds") {
            o.seconds = std::atof(value);
        } else if (name == "--think-ms") {
            o.think_ms = std::atof(value);
        } else if (!other(name, value)) {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (o.port <= 0 || o.server_pid <= 0 || o.steps.empty() || o.seconds <= 0) {
        std::fprintf(stderr, "usage: %s --port P --server-pid PID %.*s %s [--seconds S]\n", argv[0],
                     int(steps_option.size()), steps_option.data(), steps_example);
        return false;
    }
    return true;
}

}  // namespace load
