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

#include "load_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using load::Clock;
using load::number_after;
using load::text_after;
using Tubes = std::vector<std::vector<int>>;

// Level 1 + finished games; hidden balls come from level 11.
constexpr int RETIRE_AFTER_FINISHED = 9;

struct Options : load::Options {
    double warmup = 1.0;
    int game_moves = 60;     // moves before the board is solved
    int refusal_every = 15;  // one refused move in this many
    int undos_per_game = 2;
    int reserve_accounts = 600;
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

// A player and its one kept-alive connection.
struct Player : load::Connection {
    int index = 0;
    Account *account = nullptr;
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
    Driver(Options options, std::vector<Account> &accounts)
        : o_(std::move(options)), accounts_(accounts), loop_(o_.port),
          window_(pid_t(o_.server_pid), o_.warmup, o_.seconds) {}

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
        // The window opens once every player has its first board.
        window_.begin();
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
        run_until([&] { return window_.over(boards_seen_ >= games); }, window_.limit());
        window_.close();
        stopping_ = true;
        // Answers still on their way are read, not counted.
        run_until([&] { return std::none_of(players.begin(), players.end(), [](auto &p) { return p->in_flight; }); },
                  Clock::now() + std::chrono::seconds(10));
        stopping_ = false;
        thinking_.clear();
        for (auto &p : players) {
            if (p->account) {
                p->account->in_use = false;
            }
            close(*p);
        }
        report(games);
    }

private:
    bool open(Player &p) {
        if (!loop_.open(p, p.index)) {
            return false;
        }
        p.in_flight = false;
        p.done = false;
        return true;
    }

    void close(Player &p) { loop_.close(p); }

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
        load::append_request(p.out, method, path, p.account ? std::string_view(p.account->token) : std::string_view(),
                             body);
        p.out_sent = 0;
        p.in.clear();
        const bool move_kind = kind == Kind::Move || kind == Kind::Refusal || kind == Kind::Undo ||
                               kind == Kind::Solve;
        if (move_kind && o_.think_ms > 0) {
            // A player looks at the board before the next move.
            p.waiting = true;
            thinking_.after_ms(load::pause_ms(rng_, o_.think_ms), &p);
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
        return thinking_.run_due([this](Player *p) {
            if (p->waiting && p->fd >= 0 && !stopping_) {
                transmit(*p);
            }
        });
    }

    void send_registration(Player &p) {
        if (next_registration_ >= register_target_) {
            p.done = true;
            return;
        }
        send(p, Kind::Register, "POST", "/register", load::registration_body("+5094", "load", next_registration_++));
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
        if (!load::Loop::flush(p)) {
            fail(p);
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

    void on_readable(Player &p) {
        if (!load::Loop::receive(p)) {
            fail(p);
            return;
        }
        if (!p.in_flight) {
            return;
        }
        int status = 0;
        size_t size = 0;
        const std::optional<std::string_view> body = load::reply_in(p.in, &status, &size);
        if (!body) {
            return;
        }
        p.in_flight = false;
        const Clock::time_point now = Clock::now();
        const bool counted = window_.counts(p.sent_at, now);
        const bool move_kind = p.kind == Kind::Move || p.kind == Kind::Refusal || p.kind == Kind::Undo ||
                               p.kind == Kind::Solve;
        if (counted && move_kind) {
            const double ms = load::ms_between(p.sent_at, now);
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
        loop_.run_until<Player>(
            done, limit, [this] { return send_due_moves(); }, [this](Player &p) { fail(p); },
            [this](Player &p) { on_readable(p); });
    }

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

    void report(int games) {
        std::vector<double> &l = stats_.latency_ms;
        std::sort(l.begin(), l.end());
        std::vector<double> &f = stats_.finishing_ms;
        std::sort(f.begin(), f.end());
        auto at = [&](double q) { return load::quantile(l, q); };
        const long moves = stats_.moves + stats_.refused + stats_.undos;
        const double cpu_us = window_.server_cpu_us();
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
                    load::quantile(f, 0.5), load::quantile(f, 0.99));
        std::fflush(stdout);
    }

    Options o_;
    std::vector<Account> &accounts_;
    load::Loop loop_;
    load::Window window_;
    Stats stats_;
    bool stopping_ = false;
    bool registering_ = false;
    size_t register_target_ = 0;
    size_t next_registration_ = 0;
    size_t next_account_ = 0;
    int boards_seen_ = 0;
    load::Wakes<Player *> thinking_;
    std::minstd_rand rng_{20261230};
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    const bool understood = load::parse_options(argc, argv, "--games", "10,100,1000", o,
                                                [&](std::string_view name, const char *value) {
                                                    if (name == "--game-moves") {
                                                        o.game_moves = std::atoi(value);
                                                        return true;
                                                    }
                                                    return false;
                                                });
    if (!understood) {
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
