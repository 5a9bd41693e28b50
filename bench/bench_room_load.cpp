// Load generator for the head-to-head room of tovi-devserver: M matches at
// once, two scripted players each. A player registers, joins the stake's
// matchmaking pool over HTTP (asking for its status until it is paired),
// opens the room it was handed as a WebSocket, sends the join message and,
// once both players of the match have their first snapshot, the two take
// turns: each move is sent after a pause (a quick player: 50-150 ms by
// default) and only once both players have the snapshot of the move before.
// X plays a planned number of moves that never line up five, then the fifth
// of its first row: the service finds the win and settles the match, both
// players leave the room and join the pool again, and the next match starts.
// So the window holds moves, match starts (stakes into escrow) and
// settlements in the proportions of short real matches.
//
// Each match's move is timed from the moment its frame is written to the
// moment the snapshot showing it has reached both players.
//
// The driver is one thread on epoll with plain sockets and its own few
// lines of WebSocket framing, so that its own cost stays small and flat in
// the number of connections. It reads the service's CPU time from /proc
// around the measured window.
//
//   bench_room_load --port P --server-pid PID --matches 10,100,500 [--seconds 10] [--think-ms 100]
//
// Prints per step:
//   matches=N room_moves_per_s=X room_p99_ms=Y cpu_us_per_move=Z
//   matches=N moves=... (details)
#include "load_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using load::Clock;
using load::number_after;
using load::text_after;

constexpr int COLUMNS = 50;
// A player's own cells: four in a row, then two left free, along every
// other row (X the even rows, O the odd ones). No five can form, and the
// fifth cell of X's first block, left free, makes exactly five.
constexpr int BLOCK = 4;
constexpr int BLOCK_STRIDE = 6;
constexpr int BLOCKS_PER_ROW = COLUMNS / BLOCK_STRIDE;  // 8
constexpr int CELLS_PER_ROW = BLOCKS_PER_ROW * BLOCK;   // 32
constexpr int WINNING_CELL = BLOCK;                     // row 0, column 4

struct Options : load::Options {
    double warmup = 2.0;
    int min_moves = 20;  // X's moves before the winning one
    int max_moves = 60;
    double status_poll_ms = 800;  // as the matchmaking screen asks
};

int planned_cell(int seat, int k) {
    const int row = 2 * (k / CELLS_PER_ROW) + seat;
    const int in_row = k % CELLS_PER_ROW;
    return row * COLUMNS + (in_row / BLOCK) * BLOCK_STRIDE + in_row % BLOCK;
}

struct Player;
struct Match;

// One socket of a player: its HTTP connection or its room connection.
struct Conn : load::Connection {
    Player *player = nullptr;
    bool room = false;
};

enum class Http { None, Register, Join, Status };

struct Player {
    int index = 0;
    long user_id = 0;
    std::string token;
    Conn http;
    Conn ws;
    Http http_kind = Http::None;
    bool http_in_flight = false;
    // Room connection: handshake answered, join message sent, first snapshot in.
    bool upgraded = false;
    bool has_snapshot = false;
    std::string fragments;  // a message arriving in several frames
    Match *match = nullptr;
    int seat = 0;
    bool registered = false;
    bool counted_seated = false;
};

struct Match {
    long id = 0;
    Player *seats[2] = {nullptr, nullptr};
    int x_moves_planned = 0;
    int made[2] = {0, 0};
    int turn = 0;
    bool started = false;
    bool over = false;
    // The move on its way: its cell, when its frame left, and who has seen it.
    int pending_cell = -1;
    Clock::time_point sent_at;
    bool seen[2] = {false, false};
    Clock::time_point seen_at[2];
    // The board as the players hold it: 0 empty, 1 O, 2 X.
    std::vector<char> cells = std::vector<char>(size_t(COLUMNS * COLUMNS), 0);
};

struct Stats {
    std::vector<double> both_ms;   // until both players have the snapshot
    std::vector<double> mover_ms;  // until the mover has it
    std::vector<double> plain_ms;  // moves that settle nothing
    std::vector<double> settling_ms;  // the winning moves: told once the settlement is on disk
    long moves = 0;
    long settled = 0;
    long matches_started = 0;
    long refused = 0;
    long unexpected = 0;
    long errors = 0;
};

enum class Later { Move, StatusPoll, Join };

struct Wake {
    Player *player;
    Later what;
};

class Driver {
public:
    explicit Driver(Options options)
        : o_(std::move(options)), loop_(o_.port), window_(pid_t(o_.server_pid), o_.warmup, o_.seconds) {}

    bool run_step(int match_count) {
        stats_ = Stats();
        loop_.count_stalls_in(&window_);
        matches_.clear();
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < 2 * match_count; ++i) {
            players.push_back(std::make_unique<Player>());
            Player &p = *players.back();
            p.index = next_index_++;
            p.http.player = p.ws.player = &p;
            p.ws.room = true;
        }
        // Accounts of its own for every step: no match of an earlier step
        // is handed back to a player of this one.
        const Clock::time_point setup_limit = Clock::now() + std::chrono::seconds(120);
        constexpr int BATCH = 50;
        for (size_t first = 0; first < players.size(); first += BATCH) {
            const size_t last = std::min(players.size(), first + BATCH);
            for (size_t i = first; i < last; ++i) {
                Player &p = *players[i];
                if (!open(p.http)) {
                    ++stats_.errors;
                    continue;
                }
                send_register(p);
            }
            run_until(
                [&] {
                    return std::all_of(players.begin() + long(first), players.begin() + long(last),
                                       [](auto &p) { return p->registered || p->http.fd < 0; });
                },
                setup_limit);
        }
        const long registered = std::count_if(players.begin(), players.end(), [](auto &p) { return p->registered; });
        if (registered < long(players.size())) {
            std::fprintf(stderr, "only %ld of %zu players registered\n", registered, players.size());
            return false;
        }
        // Everyone into the pool at once; the window opens once every player
        // has been in a match and a warm-up has passed.
        window_.begin();
        for (auto &p : players) {
            send_join(*p);
        }
        run_until([&] { return window_.over(seated_ >= players.size()); }, window_.limit());
        window_.close();
        stopping_ = true;
        // Moves still on their way are read, not counted.
        run_until(
            [&] {
                return std::none_of(matches_.begin(), matches_.end(),
                                    [](auto &m) { return m.second->pending_cell >= 0 && !m.second->over; });
            },
            Clock::now() + std::chrono::seconds(10));
        stopping_ = false;
        wakes_.clear();
        for (auto &p : players) {
            close(p->http);
            close(p->ws);
        }
        report(match_count);
        seated_ = 0;
        return true;
    }

private:
    bool open(Conn &c) { return loop_.open(c, c.player->index); }

    void close(Conn &c) {
        loop_.close(c);
        if (c.room) {
            c.player->upgraded = false;
            c.player->has_snapshot = false;
            c.player->fragments.clear();
        }
    }

    void write(Conn &c, std::string_view bytes) {
        c.out.append(bytes);
        if (!load::Loop::flush(c)) {
            broken(c);
        }
    }

    void broken(Conn &c) {
        Player &p = *c.player;
        if (!c.room && !p.http_in_flight) {
            close(c);  // a kept-alive connection the service let go while idle
            return;
        }
        ++stats_.errors;
        close(c);
        if (!c.room) {
            p.http_in_flight = false;
            if (!stopping_ && open(c) && p.registered && !p.match) {
                send_join(p);
            }
            return;
        }
        // A room lost mid-match: the match cannot be timed any more.
        if (p.match) {
            p.match->over = true;
        }
    }

    // HTTP

    void http(Player &p, Http kind, std::string_view method, const std::string &path, const std::string &body) {
        if (p.http.fd < 0 && !open(p.http)) {
            ++stats_.errors;
            return;
        }
        p.http_kind = kind;
        p.http_in_flight = true;
        std::string request;
        load::append_request(request, method, path, p.token, body);
        write(p.http, request);
    }

    void send_register(Player &p) {
        http(p, Http::Register, "POST", "/register", load::registration_body("+5096", "room", size_t(p.index)));
    }

    void send_join(Player &p) { http(p, Http::Join, "POST", "/matchmaking/join", "{\"play_price_id\":1}"); }

    // A whole reply is in: its body, taken out of what has arrived.
    static std::optional<std::string> take_reply(Conn &c, int *status) {
        size_t size = 0;
        const std::optional<std::string_view> body = load::reply_in(c.in, status, &size);
        if (!body) {
            return std::nullopt;
        }
        std::string taken(*body);
        c.in.erase(0, size);
        return taken;
    }

    void on_http_reply(Player &p, int status, const std::string &body) {
        p.http_in_flight = false;
        const bool ok = status >= 200 && status < 300 && body.find("\"success\":true") != std::string::npos;
        switch (p.http_kind) {
        case Http::Register: {
            const std::string token = text_after(body, "\"token\":\"");
            const std::optional<long> id = number_after(body, "\"id\":");
            if (!ok || token.empty() || !id) {
                ++stats_.unexpected;
                close(p.http);
                return;
            }
            p.token = token;
            p.user_id = *id;
            p.registered = true;
            return;
        }
        case Http::Join:
        case Http::Status: {
            if (stopping_) {
                return;
            }
            if (ok && body.find("\"matched\":true") != std::string::npos) {
                seated(p, body);
                return;
            }
            if (ok && body.find("\"status\":\"waiting\"") != std::string::npos) {
                later(p, Later::StatusPoll, o_.status_poll_ms);
                return;
            }
            // Expired, idle or refused: into the pool again.
            ++stats_.unexpected;
            later(p, Later::Join, o_.status_poll_ms);
            return;
        }
        case Http::None:
            return;
        }
    }

    void seated(Player &p, const std::string &body) {
        const std::optional<long> game = number_after(body, "\"game_id\":");
        const std::optional<long> number = number_after(body, "\"player_number\":");
        const std::string room = text_after(body, "\"room_name\":\"");
        if (!game || !number || room.empty()) {
            ++stats_.unexpected;
            later(p, Later::Join, o_.status_poll_ms);
            return;
        }
        std::unique_ptr<Match> &slot = matches_[*game];
        if (!slot) {
            slot = std::make_unique<Match>();
            slot->id = *game;
            slot->x_moves_planned = o_.min_moves + int(rng_() % unsigned(o_.max_moves - o_.min_moves + 1));
            ++stats_.matches_started;
        }
        p.match = slot.get();
        p.seat = int(*number) - 1;
        p.match->seats[p.seat] = &p;
        if (!p.counted_seated) {
            p.counted_seated = true;
            ++seated_;
        }
        close(p.ws);
        if (!open(p.ws)) {
            ++stats_.errors;
            return;
        }
        const std::string request = "GET /tovi-sort-ball-puzzle/" + room +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        write(p.ws, request);
    }

    // WebSocket

    void send_frame(Conn &c, int opcode, std::string_view payload) {
        std::string frame;
        frame.push_back(char(0x80 | opcode));
        if (payload.size() < 126) {
            frame.push_back(char(0x80 | payload.size()));
        } else if (payload.size() <= 0xffff) {
            frame.push_back(char(0x80 | 126));
            frame.push_back(char(payload.size() >> 8));
            frame.push_back(char(payload.size() & 0xff));
        } else {
            frame.push_back(char(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8) {
                frame.push_back(char((uint64_t(payload.size()) >> shift) & 0xff));
            }
        }
        const unsigned char mask[4] = {0x37, 0xfa, 0x21, 0x3d};
        frame.append(reinterpret_cast<const char *>(mask), 4);
        for (size_t i = 0; i < payload.size(); ++i) {
            frame.push_back(char(payload[i] ^ char(mask[i % 4])));
        }
        write(c, frame);
    }

    void on_room_bytes(Player &p) {
        Conn &c = p.ws;
        if (!p.upgraded) {
            const size_t head_end = c.in.find("\r\n\r\n");
            if (head_end == std::string::npos) {
                return;
            }
            if (c.in.compare(0, 12, "HTTP/1.1 101") != 0) {
                ++stats_.unexpected;
                if (p.match) {
                    p.match->over = true;
                }
                close(c);
                return;
            }
            c.in.erase(0, head_end + 4);
            p.upgraded = true;
            send_frame(c, 1, "{\"userId\":" + std::to_string(p.user_id) + "}");
        }
        for (;;) {
            if (c.fd < 0 || c.in.size() < 2) {
                return;
            }
            const auto *b = reinterpret_cast<const unsigned char *>(c.in.data());
            const bool fin = b[0] & 0x80;
            const int opcode = b[0] & 0x0f;
            uint64_t length = b[1] & 0x7f;
            size_t header = 2;
            if (length == 126) {
                if (c.in.size() < 4) {
                    return;
                }
                length = uint64_t(b[2]) << 8 | b[3];
                header = 4;
            } else if (length == 127) {
                if (c.in.size() < 10) {
                    return;
                }
                length = 0;
                for (int i = 0; i < 8; ++i) {
                    length = length << 8 | b[2 + i];
                }
                header = 10;
            }
            if (c.in.size() < header + length) {
                return;
            }
            const std::string payload = c.in.substr(header, size_t(length));
            c.in.erase(0, header + size_t(length));
            if (opcode == 8) {
                close(c);
                return;
            }
            if (opcode == 9) {
                send_frame(c, 10, payload);
                continue;
            }
            if (opcode == 1 || opcode == 0) {
                p.fragments += payload;
                if (fin) {
                    const std::string message = std::move(p.fragments);
                    p.fragments.clear();
                    on_room_message(p, message);
                }
            }
        }
    }

    void on_room_message(Player &p, const std::string &message) {
        Match *m = p.match;
        if (!m) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (message.find("\"type\":\"error\"") != std::string::npos) {
            ++stats_.refused;
            return;
        }
        if (message.find("\"players\"") == std::string::npos) {
            return;  // game_ended, turn_timeout: the snapshot tells the same
        }
        if (!p.has_snapshot) {
            p.has_snapshot = true;
            maybe_start(*m);
        }
        if (m->pending_cell < 0) {
            return;
        }
        const std::optional<long> last = number_after(message, "\"lastMove\":");
        if (!last || *last != m->pending_cell || m->seen[p.seat]) {
            return;
        }
        m->seen[p.seat] = true;
        m->seen_at[p.seat] = now;
        if (!(m->seen[0] && m->seen[1])) {
            return;
        }
        const int mover = m->turn;
        const bool counted = window_.counts(m->sent_at, now);
        const bool playing = message.find("\"gameStatus\":\"playing\"") != std::string::npos;
        if (counted) {
            const double ms = load::ms_between(m->sent_at, now);
            stats_.both_ms.push_back(ms);
            (playing ? stats_.plain_ms : stats_.settling_ms).push_back(ms);
            stats_.mover_ms.push_back(load::ms_between(m->sent_at, m->seen_at[mover]));
            ++stats_.moves;
        }
        m->pending_cell = -1;
        ++m->made[mover];
        if (!playing) {
            if (counted) {
                ++stats_.settled;
            }
            finish(*m);
            return;
        }
        m->turn = 1 - mover;
        if (!stopping_) {
            later(*m->seats[m->turn], Later::Move, think());
        }
    }

    void maybe_start(Match &m) {
        if (m.started || !m.seats[0] || !m.seats[1] || !m.seats[0]->has_snapshot || !m.seats[1]->has_snapshot) {
            return;
        }
        m.started = true;
        m.turn = 0;
        later(*m.seats[0], Later::Move, think());
    }

    void finish(Match &m) {
        m.over = true;
        for (Player *p : m.seats) {
            if (!p) {
                continue;
            }
            close(p->ws);
            p->match = nullptr;
            if (!stopping_) {
                later(*p, Later::Join, think());
            }
        }
    }

    void make_move(Player &p) {
        Match *m = p.match;
        if (!m || m->over || m->turn != p.seat || m->pending_cell >= 0 || p.ws.fd < 0) {
            return;
        }
        const int k = m->made[p.seat];
        const int cell = p.seat == 0 && k >= m->x_moves_planned ? WINNING_CELL : planned_cell(p.seat, k);
        m->pending_cell = cell;
        m->seen[0] = m->seen[1] = false;
        // The client's own move message: the cell, and the whole board as
        // it holds it (own symbol placed), which the room does not read.
        const int symbol = p.seat == 0 ? 2 : 1;
        m->cells[size_t(cell)] = char(symbol);
        std::string text = "{\"type\":\"move\",\"cell_index\":" + std::to_string(cell) +
                           ",\"row\":" + std::to_string(cell / COLUMNS) + ",\"col\":" + std::to_string(cell % COLUMNS) +
                           ",\"symbol\":" + std::to_string(symbol) + ",\"board_state\":[";
        text.reserve(text.size() + 4 * m->cells.size() + 64);
        for (size_t i = 0; i < m->cells.size(); ++i) {
            if (i > 0)
                text += ',';
            text += m->cells[i] == 2 ? "\"X\"" : m->cells[i] == 1 ? "\"O\"" : "\"\"";
        }
        text += "],\"game_id\":" + std::to_string(m->id) + ",\"player_id\":" + std::to_string(p.user_id) + "}";
        m->sent_at = Clock::now();
        send_frame(p.ws, 1, text);
    }

    double think() { return load::pause_ms(rng_, o_.think_ms); }

    void later(Player &p, Later what, double ms) { wakes_.after_ms(ms, Wake{&p, what}); }

    int run_due() {
        return wakes_.run_due([this](const Wake &w) {
            if (stopping_) {
                return;
            }
            switch (w.what) {
            case Later::Move:
                make_move(*w.player);
                break;
            case Later::StatusPoll:
                http(*w.player, Http::Status, "GET", "/matchmaking/status", {});
                break;
            case Later::Join:
                send_join(*w.player);
                break;
            }
        });
    }

    void on_readable(Conn &c) {
        if (!load::Loop::receive(c)) {
            if (c.room && c.player->match && c.player->match->over) {
                close(c);  // the room closing a finished match
                return;
            }
            broken(c);
            return;
        }
        Player &p = *c.player;
        if (c.room) {
            on_room_bytes(p);
            return;
        }
        int status = 0;
        while (p.http_in_flight) {
            const std::optional<std::string> body = take_reply(c, &status);
            if (!body) {
                return;
            }
            on_http_reply(p, status, *body);
        }
    }

    template <typename Done>
    void run_until(Done done, Clock::time_point limit) {
        loop_.run_until<Conn>(
            done, limit, [this] { return run_due(); }, [this](Conn &c) { broken(c); },
            [this](Conn &c) { on_readable(c); });
    }

    void report(int match_count) {
        using load::quantile;
        std::vector<double> &both = stats_.both_ms;
        std::vector<double> &mover = stats_.mover_ms;
        const double cpu_us = window_.server_cpu_us();
        const double p99 = quantile(both, 0.99);
        std::printf("matches=%d room_moves_per_s=%.0f room_p99_ms=%.3f cpu_us_per_move=%.1f\n", match_count,
                    double(stats_.moves) / o_.seconds, p99,
                    stats_.moves ? cpu_us / double(stats_.moves) : 0.0);
        std::printf("matches=%d moves=%ld settled=%ld matches_started=%ld p50_ms=%.3f p999_ms=%.3f max_ms=%.3f "
                    "mover_p99_ms=%.3f refused=%ld unexpected=%ld errors=%ld driver_stalls_over_5ms=%ld "
                    "driver_max_stall_ms=%.1f\n",
                    match_count, stats_.moves, stats_.settled, stats_.matches_started, quantile(both, 0.5),
                    quantile(both, 0.999), both.empty() ? 0.0 : both.back(), quantile(mover, 0.99), stats_.refused,
                    stats_.unexpected, stats_.errors, loop_.stalls().count, loop_.stalls().max_ms);
        std::printf("matches=%d plain_moves=%zu plain_p99_ms=%.3f settling_moves=%zu settling_p50_ms=%.3f "
                    "settling_p99_ms=%.3f\n",
                    match_count, stats_.plain_ms.size(), quantile(stats_.plain_ms, 0.99), stats_.settling_ms.size(),
                    quantile(stats_.settling_ms, 0.5), quantile(stats_.settling_ms, 0.99));
        std::fflush(stdout);
    }

    Options o_;
    load::Loop loop_;
    load::Window window_;
    Stats stats_;
    std::unordered_map<long, std::unique_ptr<Match>> matches_;
    load::Wakes<Wake> wakes_;
    bool stopping_ = false;
    size_t seated_ = 0;
    int next_index_ = 0;
    std::minstd_rand rng_{20261230};
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    const bool understood = load::parse_options(argc, argv, "--matches", "10,100,500", o,
                                                [&](std::string_view name, const char *value) {
                                                    if (name == "--min-moves") {
                                                        o.min_moves = std::max(BLOCK, std::atoi(value));
                                                    } else if (name == "--max-moves") {
                                                        o.max_moves = std::atoi(value);
                                                    } else {
                                                        return false;
                                                    }
                                                    return true;
                                                });
    if (!understood) {
        return 2;
    }
    o.max_moves = std::max(o.max_moves, o.min_moves);
    Driver driver(o);
    for (int matches : o.steps) {
        if (!driver.run_step(matches)) {
            return 1;
        }
    }
    return 0;
}
