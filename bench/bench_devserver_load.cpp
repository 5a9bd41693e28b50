// Load generator for tovi-devserver: N players, each on its own kept-alive
// connection with its own game, each sending its next request only when
// the answer to the last one is in (never two in flight for one game). A
// game is played the way a player plays one: a stretch of moves (a run
// carried between the two empty tubes), now and then a refused move (from
// an empty tube) and an undo, then the board solved from the position the
// service reports, then the next game. An account is retired before its
// levels hide balls (a solver cannot plan through those), and another
// takes its place, registered up front.
//
// The driver is one thread on epoll with plain sockets, so that its own
// cost stays small and flat in the number of connections. It reads the
// service's CPU time from /proc around the measured window.
//
//   bench_devserver_load --port P --server-pid PID --games 10,100,1000 [--seconds 10]
//
// Prints per step:
//   games=N moves_per_s=X p99_ms=Y cpu_us_per_move=Z
//   games=N requests=... (details)
//   games=N finishing_moves=... finishing_p99_ms=... (the moves that finished a game)
#include "ball_sort_solver.h"

#include "process_cpu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Tubes = std::vector<std::vector<int>>;

// Level 1 + finished games; hidden balls come from level 11.
constexpr int RETIRE_AFTER_FINISHED = 9;

struct Options {
    int port = 0;
    int server_pid = 0;
    std::vector<int> steps;
    double seconds = 10.0;
    double warmup = 1.0;
    int game_moves = 60;     // moves before the board is solved
    int refusal_every = 15;  // one refused move in this many
    int undos_per_game = 2;
    int reserve_accounts = 600;
    double think_ms = 100;   // a player's mean pause between two moves
};

struct Account {
    std::string token;
    int finished = 0;
    bool in_use = false;
};

enum class Kind { Register, Start, Board, Move, Refusal, Undo, Solve, Quit };

struct Stats {
    std::vector<double> latency_ms;  // moves, refusals, undos and solving moves
    // Of those, the moves that finished a game: their result is money, so
    // their answers wait for the disk.
    std::vector<double> finishing_ms;
    long requests = 0;
    long moves = 0;
    long refused = 0;
    long undos = 0;
    long solved = 0;
    long starts = 0;
    long unexpected = 0;
    long errors = 0;
};

std::optional<long> number_after(std::string_view body, std::string_view key) {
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

std::string text_after(std::string_view body, std::string_view key) {
    const size_t at = body.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + key.size();
    const size_t end = body.find('"', start);
    return end == std::string_view::npos ? std::string() : std::string(body.substr(start, end - start));
}

// The "tubes" member of a game: [[1,2],[3],[]].
std::optional<Tubes> parse_tubes(std::string_view body) {
    const size_t at = body.find("\"tubes\":[");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    Tubes tubes;
    const char *p = body.data() + at + 9;
    const char *end = body.data() + body.size();
    while (p < end && *p == '[') {
        ++p;
        tubes.emplace_back();
        while (p < end && *p != ']') {
            char *next = nullptr;
            tubes.back().push_back(int(std::strtol(p, &next, 10)));
            if (next == p) {
                return std::nullopt;
            }
            p = next;
            if (p < end && *p == ',') {
                ++p;
            }
        }
        ++p;  // ']'
        if (p < end && *p == ',') {
            ++p;
        }
    }
    return tubes;
}

class Driver;

struct Player {
    int index = 0;
    int fd = -1;
    Account *account = nullptr;
    std::string out;
    size_t out_sent = 0;
    std::string in;
    Kind kind = Kind::Start;
    Clock::time_point sent_at;
    bool in_flight = false;
    bool done = false;
    // The game in play.
    long game = 0;
    int capacity = 4;
    int moves_sent = 0;
    int undos_sent = 0;
    int empty_a = -1;
    int empty_b = -1;
    int source = -1;
    std::deque<devserver::BallSortSolver::Move> plan;
    bool solving = false;
    bool last_move_ok = false;
    bool counted_board = false;
    int game_moves = 0;
    bool waiting = false;  // thinking before the request in `out`
};

class Driver {
public:
    Driver(Options options, std::vector<Account> &accounts) : o_(std::move(options)), accounts_(accounts) {
        epoll_ = epoll_create1(0);
    }
    ~Driver() { ::close(epoll_); }

    // Registers accounts until `count` exist, `parallel` at a time.
    bool register_accounts(size_t count, int parallel) {
        registering_ = true;
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < parallel && accounts_.size() + size_t(i) < count; ++i) {
            players.push_back(std::make_unique<Player>());
            players.back()->index = i;
        }
        register_target_ = count;
        next_registration_ = accounts_.size();
        for (auto &p : players) {
            if (!open(*p)) {
                return false;
            }
            send_registration(*p);
        }
        run_until([&] { return std::all_of(players.begin(), players.end(), [](auto &p) { return p->done; }); },
                  Clock::now() + std::chrono::seconds(300));
        for (auto &p : players) {
            close(*p);
        }
        registering_ = false;
        return accounts_.size() >= count;
    }

    void run_step(int games) {
        stats_ = Stats();
        boards_seen_ = 0;
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < games; ++i) {
            players.push_back(std::make_unique<Player>());
            players.back()->index = i;
        }
        // The window opens once every player has its first board (the
        // first starts all come at once, which no steady state has), and
        // at least a warm-up after the start; nothing before it counts.
        const Clock::time_point begin = Clock::now();
        window_start_ = Clock::time_point::max();
        window_end_ = Clock::time_point::max();
        // Players arrive a batch at a time, as a listen queue can take
        // them: all at once, the service's backlog drops connections and
        // the system retries them seconds later.
        constexpr int BATCH = 50;
        for (int first = 0; first < games; first += BATCH) {
            const int last = std::min(games, first + BATCH);
            for (int i = first; i < last; ++i) {
                Player &p = *players[size_t(i)];
                if (!open(p) || !take_account(p)) {
                    std::fprintf(stderr, "player %d could not start\n", p.index);
                    ++stats_.errors;
                    p.done = true;
                    ++boards_seen_;
                    continue;
                }
                send_start(p);
            }
            run_until([&] { return boards_seen_ >= last; }, Clock::now() + std::chrono::seconds(30));
        }
        bool cpu_read = false;
        long cpu_before = 0;
        run_until(
            [&] {
                if (window_start_ == Clock::time_point::max() &&
                    (boards_seen_ >= games || Clock::now() >= begin + std::chrono::seconds(60))) {
                    window_start_ = std::max(Clock::now(), begin + to_duration(o_.warmup));
                    window_end_ = window_start_ + to_duration(o_.seconds);
                }
                if (!cpu_read && Clock::now() >= window_start_) {
                    cpu_before = server_cpu_ticks();
                    cpu_read = true;
                }
                return Clock::now() >= window_end_;
            },
            begin + std::chrono::seconds(60) + to_duration(o_.warmup + o_.seconds));
        const long cpu_after = server_cpu_ticks();
        stopping_ = true;
        // Answers still on their way are read, not counted.
        run_until([&] { return std::none_of(players.begin(), players.end(), [](auto &p) { return p->in_flight; }); },
                  Clock::now() + std::chrono::seconds(10));
        stopping_ = false;
        thinking_ = {};
        for (auto &p : players) {
            if (p->account) {
                p->account->in_use = false;
            }
            close(*p);
        }
        report(games, cpu_before, cpu_after);
    }

private:
    static Clock::duration to_duration(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    bool open(Player &p) {
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (p.fd < 0) {
            return false;
        }
        const int one = 1;
        ::setsockopt(p.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Players come from many loopback addresses, as they would from
        // many phones, so that a limit per address is not what is measured.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7f000000u | (2u + unsigned(p.index % 250)) << 8 | 1u);
        ::bind(p.fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(o_.port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(p.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
            ::close(p.fd);
            p.fd = -1;
            return false;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        ev.data.ptr = &p;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, p.fd, &ev);
        p.in.clear();
        p.out.clear();
        p.out_sent = 0;
        p.in_flight = false;
        p.done = false;
        return true;
    }

    void close(Player &p) {
        if (p.fd >= 0) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, p.fd, nullptr);
            ::close(p.fd);
            p.fd = -1;
        }
    }

    bool take_account(Player &p) {
        if (p.account) {
            p.account->in_use = false;
            p.account = nullptr;
        }
        for (size_t n = 0; n < accounts_.size(); ++n) {
            Account &a = accounts_[(next_account_ + n) % accounts_.size()];
            if (!a.in_use && a.finished < RETIRE_AFTER_FINISHED) {
                a.in_use = true;
                p.account = &a;
                next_account_ = (next_account_ + n + 1) % accounts_.size();
                return true;
            }
        }
        return false;
    }

    void send(Player &p, Kind kind, std::string_view method, const std::string &path, const std::string &body) {
        p.kind = kind;
        p.out.clear();
        p.out.append(method).append(" /api/v1").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        if (p.account) {
            p.out.append("Authorization: Bearer ").append(p.account->token).append("\r\n");
        }
        p.out.append("Content-Type: application/json\r\nContent-Length: ")
            .append(std::to_string(body.size()))
            .append("\r\n\r\n")
            .append(body);
        p.out_sent = 0;
        p.in.clear();
        const bool move_kind = kind == Kind::Move || kind == Kind::Refusal || kind == Kind::Undo ||
                               kind == Kind::Solve;
        if (move_kind && o_.think_ms > 0) {
            // A player looks at the board before the next move.
            const double ms = o_.think_ms * (0.5 + double(rng_() % 1000) / 1000.0);
            p.waiting = true;
            thinking_.push({Clock::now() + to_duration(ms / 1000.0), &p});
            return;
        }
        transmit(p);
    }

    void transmit(Player &p) {
        p.waiting = false;
        p.in_flight = true;
        p.sent_at = Clock::now();
        ++stats_.requests;
        flush(p);
    }

    // Sends the moves whose thinking time is over; answers how long until the next one.
    int send_due_moves() {
        const Clock::time_point now = Clock::now();
        while (!thinking_.empty() && thinking_.top().at <= now) {
            Player *p = thinking_.top().player;
            thinking_.pop();
            if (p->waiting && p->fd >= 0 && !stopping_) {
                transmit(*p);
            }
        }
        if (thinking_.empty()) {
            return 50;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(thinking_.top().at - now).count();
        return int(std::clamp<long long>(wait, 0, 50));
    }
    void send_registration(Player &p) {
        if (next_registration_ >= register_target_) {
            p.done = true;
            return;
        }
        const size_t n = next_registration_++;
        char phone[32];
        std::snprintf(phone, sizeof phone, "+5094%07zu", n);
        const std::string body = std::string("{\"phone\":\"") + phone + "\",\"email\":\"load" + std::to_string(n) +
                                 "@tovi.test\",\"password\":\"bench-pass\",\"country_code\":\"+509\","
                                 "\"country\":\"Haiti\",\"referral_code\":null}";
        send(p, Kind::Register, "POST", "/register", body);
    }

    void send_start(Player &p) {
        p.game = 0;
        send(p, Kind::Start, "POST", "/ball-sort/start", "{\"play_price_id\":1}");
    }

    std::string game_path(const Player &p, const char *action) const {
        return "/ball-sort/game/" + std::to_string(p.game) + "/" + action;
    }

    void send_move(Player &p, Kind kind, int from, int to) {
        send(p, kind, "POST", game_path(p, "move"),
             "{\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(to) + "}");
    }

    void flush(Player &p) {
        while (p.out_sent < p.out.size()) {
            const ssize_t n = ::send(p.fd, p.out.data() + p.out_sent, p.out.size() - p.out_sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) {
                    return;  // EPOLLOUT brings us back (still connecting, or a full buffer)
                }
                fail(p);
                return;
            }
            p.out_sent += size_t(n);
        }
    }

    void fail(Player &p) {
        ++stats_.errors;
        p.in_flight = false;
        close(p);
        if (stopping_ || registering_) {
            p.done = true;
            return;
        }
        if (!open(p)) {
            p.done = true;
            return;
        }
        if (p.game != 0) {
            send(p, Kind::Board, "GET", game_path(p, "board"), {});
        } else {
            send_start(p);
        }
    }

    // A whole reply is in: status line, headers, Content-Length bytes of body.
    std::optional<std::string_view> complete_reply(Player &p, int *status) {
        const size_t head_end = p.in.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            return std::nullopt;
        }
        std::string_view head(p.in.data(), head_end);
        *status = head.size() > 12 ? std::atoi(head.data() + 9) : 0;
        size_t length = 0;
        for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos;) {
            at += 2;
            if (head.size() - at > 15 && strncasecmp(head.data() + at, "content-length:", 15) == 0) {
                length = size_t(std::strtoul(head.data() + at + 15, nullptr, 10));
            }
        }
        if (p.in.size() < head_end + 4 + length) {
            return std::nullopt;
        }
        return std::string_view(p.in.data() + head_end + 4, length);
    }

    void on_readable(Player &p) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                p.in.append(buffer, size_t(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                fail(p);
                return;
            }
            break;
        }
        if (!p.in_flight) {
            return;
        }
        int status = 0;
        const std::optional<std::string_view> body = complete_reply(p, &status);
        if (!body) {
            return;
        }
        p.in_flight = false;
        const Clock::time_point now = Clock::now();
        const bool counted = p.sent_at >= window_start_ && now <= window_end_;
        const bool move_kind = p.kind == Kind::Move || p.kind == Kind::Refusal || p.kind == Kind::Undo ||
                               p.kind == Kind::Solve;
        if (counted && move_kind) {
            const double ms = std::chrono::duration<double, std::milli>(now - p.sent_at).count();
            stats_.latency_ms.push_back(ms);
            if (body->find("\"finished\":true") != std::string_view::npos) {
                stats_.finishing_ms.push_back(ms);
            }
        }
        on_reply(p, status, std::string(*body), counted);
    }

    void on_reply(Player &p, int status, const std::string &body, bool counted) {
        const bool ok = status >= 200 && status < 300 && body.find("\"success\":true") != std::string::npos;
        if (registering_) {
            const std::string token = text_after(body, "\"token\":\"");
            if (ok && !token.empty()) {
                accounts_.push_back(Account{token, 0, false});
            } else {
                ++stats_.unexpected;
            }
            send_registration(p);
            return;
        }
        if (stopping_) {
            return;
        }
        const Kind kind = p.kind;
        if (counted) {
            if (kind == Kind::Move || kind == Kind::Solve) {
                ++stats_.moves;
            } else if (kind == Kind::Refusal) {
                ++stats_.refused;
            } else if (kind == Kind::Undo) {
                ++stats_.undos;
            }
        }
        if (kind == Kind::Start) {
            const std::optional<long> game = number_after(body, "\"game_id\":");
            if (!ok || !game) {
                // Out of money or open games: another account plays on.
                ++stats_.unexpected;
                if (p.account) {
                    p.account->finished = RETIRE_AFTER_FINISHED;
                }
                if (!take_account(p)) {
                    p.done = true;
                    return;
                }
                send_start(p);
                return;
            }
            if (counted) {
                ++stats_.starts;
            }
            p.game = *game;
            p.moves_sent = 0;
            p.undos_sent = 0;
            // Games of different lengths, so that players do not all solve at once.
            p.game_moves = o_.game_moves / 2 + int(rng_() % unsigned(o_.game_moves + 1));
            p.plan.clear();
            p.solving = false;
            p.empty_a = p.empty_b = p.source = -1;
            send(p, Kind::Board, "GET", game_path(p, "board"), {});
            return;
        }
        if (body.find("\"finished\":true") != std::string::npos) {
            if (counted && kind == Kind::Solve) {
                ++stats_.solved;
            }
            next_game(p);
            return;
        }
        const std::optional<Tubes> tubes = parse_tubes(body);
        if (!tubes) {
            ++stats_.unexpected;
            next_game(p);
            return;
        }
        if (kind == Kind::Board && p.moves_sent == 0 && !p.counted_board) {
            p.counted_board = true;
            ++boards_seen_;
        }
        const bool expected = kind == Kind::Refusal ? !ok : (kind == Kind::Board || ok);
        if (!expected) {
            ++stats_.unexpected;
            p.plan.clear();  // plan again from what the service says
        }
        p.capacity = int(number_after(body, "\"capacity\":").value_or(4));
        p.last_move_ok = ok && (kind == Kind::Move);
        play(p, *tubes);
    }

    void next_game(Player &p) {
        if (p.account && ++p.account->finished >= RETIRE_AFTER_FINISHED && !take_account(p)) {
            p.done = true;
            return;
        }
        send_start(p);
    }

    void play(Player &p, const Tubes &tubes) {
        const int count = int(tubes.size());
        if (p.empty_a < 0) {
            for (int t = 0; t < count; ++t) {
                if (tubes[size_t(t)].empty()) {
                    (p.empty_a < 0 ? p.empty_a : p.empty_b) = t;
                } else if (p.source < 0) {
                    p.source = t;
                }
            }
        }
        if (p.moves_sent < p.game_moves && p.empty_a >= 0 && p.empty_b >= 0 && p.source >= 0) {
            ++p.moves_sent;
            const bool a_empty = tubes[size_t(p.empty_a)].empty();
            const bool b_empty = tubes[size_t(p.empty_b)].empty();
            const int stretch = std::max(1, p.game_moves / (o_.undos_per_game + 1));
            if (p.last_move_ok && p.undos_sent < o_.undos_per_game && p.moves_sent % stretch == 0) {
                ++p.undos_sent;
                send(p, Kind::Undo, "POST", game_path(p, "undo"), "{}");
            } else if (p.moves_sent % o_.refusal_every == 0) {
                send_move(p, Kind::Refusal, a_empty ? p.empty_a : p.empty_b, p.source);
            } else if (a_empty && b_empty) {
                send_move(p, Kind::Move, p.source, p.empty_a);
            } else if (a_empty) {
                send_move(p, Kind::Move, p.empty_b, p.empty_a);
            } else {
                send_move(p, Kind::Move, p.empty_a, p.empty_b);
            }
            return;
        }
        if (p.plan.empty()) {
            const bool hidden = std::any_of(tubes.begin(), tubes.end(), [](const std::vector<int> &t) {
                return std::any_of(t.begin(), t.end(), [](int c) { return c < 0; });
            });
            std::optional<std::vector<devserver::BallSortSolver::Move>> solution;
            if (!hidden) {
                solution = devserver::BallSortSolver::solve(tubes, p.capacity);
            }
            if (!solution || solution->empty()) {
                ++stats_.unexpected;
                send(p, Kind::Quit, "POST", game_path(p, "quit"), "{}");
                return;
            }
            p.plan.assign(solution->begin(), solution->end());
        }
        const devserver::BallSortSolver::Move m = p.plan.front();
        p.plan.pop_front();
        send_move(p, Kind::Solve, m.from, m.to);
    }

    template <typename Done>
    void run_until(Done done, Clock::time_point limit) {
        std::vector<epoll_event> events(1024);
        while (!done() && Clock::now() < limit) {
            const int n = epoll_wait(epoll_, events.data(), int(events.size()), send_due_moves());
            for (int i = 0; i < n; ++i) {
                auto *p = static_cast<Player *>(events[size_t(i)].data.ptr);
                if (p->fd < 0) {
                    continue;
                }
                if (events[size_t(i)].events & EPOLLOUT) {
                    flush(*p);
                }
                if (p->fd >= 0 && (events[size_t(i)].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                    on_readable(*p);
                }
            }
        }
        send_due_moves();
    }

    long server_cpu_ticks() const { return process_cpu_ticks(pid_t(o_.server_pid)); }

    double server_rss_mb() const {
        std::ifstream status("/proc/" + std::to_string(o_.server_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::atof(line.c_str() + 6) / 1024.0;
            }
        }
        return 0;
    }

    void report(int games, long cpu_before, long cpu_after) {
        std::vector<double> &l = stats_.latency_ms;
        std::sort(l.begin(), l.end());
        std::vector<double> &f = stats_.finishing_ms;
        std::sort(f.begin(), f.end());
        auto quantile = [](const std::vector<double> &v, double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
        };
        auto at = [&](double q) { return quantile(l, q); };
        const long moves = stats_.moves + stats_.refused + stats_.undos;
        const double cpu_us = double(cpu_after - cpu_before) * 1e6 / double(sysconf(_SC_CLK_TCK));
        std::printf("games=%d moves_per_s=%.0f p99_ms=%.3f cpu_us_per_move=%.1f\n", games,
                    double(moves) / o_.seconds, at(0.99), moves ? cpu_us / double(moves) : 0.0);
        std::printf("games=%d requests=%ld moves=%ld refused=%ld undos=%ld solved=%ld starts=%ld p50_ms=%.3f "
                    "max_ms=%.3f unexpected=%ld errors=%ld server_rss_mb=%.1f\n",
                    games, stats_.requests, stats_.moves, stats_.refused, stats_.undos, stats_.solved,
                    stats_.starts, at(0.5), l.empty() ? 0.0 : l.back(), stats_.unexpected, stats_.errors,
                    server_rss_mb());
        std::printf("games=%d finishing_moves=%zu finishing_share_pct=%.2f finishing_p50_ms=%.3f "
                    "finishing_p99_ms=%.3f\n",
                    games, f.size(), l.empty() ? 0.0 : 100.0 * double(f.size()) / double(l.size()),
                    quantile(f, 0.5), quantile(f, 0.99));
        std::fflush(stdout);
    }

    Options o_;
    std::vector<Account> &accounts_;
    int epoll_ = -1;
    Stats stats_;
    Clock::time_point window_start_;
    Clock::time_point window_end_;
    bool stopping_ = false;
    bool registering_ = false;
    size_t register_target_ = 0;
    size_t next_registration_ = 0;
    size_t next_account_ = 0;
    int boards_seen_ = 0;
    struct Wake {
        Clock::time_point at;
        Player *player;
        bool operator<(const Wake &other) const { return at > other.at; }  // the earliest on top
    };
    std::priority_queue<Wake> thinking_;
    std::minstd_rand rng_{20261230};
};

std::vector<int> parse_list(const char *text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--port") {
            o.port = std::atoi(value);
        } else if (name == "--server-pid") {
            o.server_pid = std::atoi(value);
        } else if (name == "--games") {
            o.steps = parse_list(value);
        } else if (name == "--seconds") {
            o.seconds = std::atof(value);
        } else if (name == "--think-ms") {
            o.think_ms = std::atof(value);
        } else if (name == "--game-moves") {
            o.game_moves = std::atoi(value);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (o.port <= 0 || o.server_pid <= 0 || o.steps.empty() || o.seconds <= 0) {
        std::fprintf(stderr, "usage: %s --port P --server-pid PID --games 10,100,1000 [--seconds S]\n", argv[0]);
        return 2;
    }
    std::vector<Account> accounts;
    // Reserved up front: moving the vector would leave players pointing at old accounts.
    const int largest = *std::max_element(o.steps.begin(), o.steps.end());
    const size_t wanted = size_t(largest) + size_t(o.reserve_accounts) * o.steps.size();
    accounts.reserve(wanted);
    Driver driver(o, accounts);
    const auto started = Clock::now();
    if (!driver.register_accounts(wanted, 32)) {
        std::fprintf(stderr, "could not register %zu accounts (%zu)\n", wanted, accounts.size());
        return 1;
    }
    std::printf("accounts=%zu registered_in_s=%.1f\n", accounts.size(),
                std::chrono::duration<double>(Clock::now() - started).count());
    for (int games : o.steps) {
        driver.run_step(games);
    }
    return 0;
}
