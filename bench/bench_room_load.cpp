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
#include "process_cpu.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int COLUMNS = 50;
// A player's own cells: four in a row, then two left free, along every
// other row (X the even rows, O the odd ones). No five can form, and the
// fifth cell of X's first block, left free, makes exactly five.
constexpr int BLOCK = 4;
constexpr int BLOCK_STRIDE = 6;
constexpr int BLOCKS_PER_ROW = COLUMNS / BLOCK_STRIDE;  // 8
constexpr int CELLS_PER_ROW = BLOCKS_PER_ROW * BLOCK;   // 32
constexpr int WINNING_CELL = BLOCK;                     // row 0, column 4

struct Options {
    int port = 0;
    int server_pid = 0;
    std::vector<int> steps;
    double seconds = 10.0;
    double warmup = 2.0;
    double think_ms = 100;
    int min_moves = 20;  // X's moves before the winning one
    int max_moves = 60;
    double status_poll_ms = 800;  // as the matchmaking screen asks
};

int planned_cell(int seat, int k) {
    const int row = 2 * (k / CELLS_PER_ROW) + seat;
    const int in_row = k % CELLS_PER_ROW;
    return row * COLUMNS + (in_row / BLOCK) * BLOCK_STRIDE + in_row % BLOCK;
}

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

struct Player;
struct Match;

// One socket of a player: its HTTP connection or its room connection.
struct Conn {
    Player *player = nullptr;
    bool room = false;
    int fd = -1;
    std::string in;
    std::string out;
    size_t out_sent = 0;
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
    long driver_stalls = 0;  // epoll_wait back more than 5 ms after its time-out
    double driver_max_stall_ms = 0;
};

struct Wake {
    Clock::time_point at;
    Player *player;
    int what;  // 0: move, 1: status poll, 2: join
    bool operator<(const Wake &other) const { return at > other.at; }  // the earliest on top
};

class Driver {
public:
    explicit Driver(Options options) : o_(std::move(options)) { epoll_ = epoll_create1(0); }
    ~Driver() { ::close(epoll_); }

    bool run_step(int match_count) {
        stats_ = Stats();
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
        const Clock::time_point begin = Clock::now();
        for (auto &p : players) {
            send_join(*p);
        }
        window_start_ = Clock::time_point::max();
        window_end_ = Clock::time_point::max();
        bool cpu_read = false;
        long cpu_before = 0;
        const Clock::time_point limit = begin + std::chrono::seconds(60) + to_duration(o_.warmup + o_.seconds);
        run_until(
            [&] {
                if (window_start_ == Clock::time_point::max() &&
                    (long(seated_) >= long(players.size()) || Clock::now() >= begin + std::chrono::seconds(60))) {
                    window_start_ = std::max(Clock::now(), begin + to_duration(o_.warmup));
                    window_end_ = window_start_ + to_duration(o_.seconds);
                }
                if (!cpu_read && Clock::now() >= window_start_) {
                    cpu_before = server_cpu_ticks();
                    cpu_read = true;
                }
                return Clock::now() >= window_end_;
            },
            limit);
        const long cpu_after = server_cpu_ticks();
        stopping_ = true;
        // Moves still on their way are read, not counted.
        run_until(
            [&] {
                return std::none_of(matches_.begin(), matches_.end(),
                                    [](auto &m) { return m.second->pending_cell >= 0 && !m.second->over; });
            },
            Clock::now() + std::chrono::seconds(10));
        stopping_ = false;
        wakes_ = {};
        for (auto &p : players) {
            close(p->http);
            close(p->ws);
        }
        report(match_count, cpu_before, cpu_after);
        seated_ = 0;
        return true;
    }

private:
    static Clock::duration to_duration(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    bool open(Conn &c) {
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
        local.sin_addr.s_addr = htonl(0x7f000000u | (2u + unsigned(c.player->index % 250)) << 8 | 1u);
        ::bind(c.fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(o_.port));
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
        c.in.clear();
        c.out.clear();
        c.out_sent = 0;
        return true;
    }

    void close(Conn &c) {
        if (c.fd >= 0) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
            c.fd = -1;
        }
        c.in.clear();
        c.out.clear();
        c.out_sent = 0;
        if (c.room) {
            c.player->upgraded = false;
            c.player->has_snapshot = false;
            c.player->fragments.clear();
        }
    }

    void flush(Conn &c) {
        while (c.out_sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.out_sent, c.out.size() - c.out_sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) {
                    return;  // EPOLLOUT brings us back (still connecting, or a full buffer)
                }
                broken(c);
                return;
            }
            c.out_sent += size_t(n);
        }
        c.out.clear();
        c.out_sent = 0;
    }

    void write(Conn &c, std::string_view bytes) {
        c.out.append(bytes);
        flush(c);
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
        request.append(method).append(" /api/v1").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        if (!p.token.empty()) {
            request.append("Authorization: Bearer ").append(p.token).append("\r\n");
        }
        request.append("Content-Type: application/json\r\nContent-Length: ")
            .append(std::to_string(body.size()))
            .append("\r\n\r\n")
            .append(body);
        write(p.http, request);
    }

    void send_register(Player &p) {
        char phone[32];
        std::snprintf(phone, sizeof phone, "+5096%07d", p.index);
        const std::string body = std::string("{\"phone\":\"") + phone + "\",\"email\":\"room" +
                                 std::to_string(p.index) +
                                 "@tovi.test\",\"password\":\"bench-pass\",\"country_code\":\"+509\","
                                 "\"country\":\"Haiti\",\"referral_code\":null}";
        http(p, Http::Register, "POST", "/register", body);
    }

    void send_join(Player &p) { http(p, Http::Join, "POST", "/matchmaking/join", "{\"play_price_id\":1}"); }

    // A whole reply is in: status line, headers, Content-Length bytes of body.
    static std::optional<std::string> take_reply(Conn &c, int *status) {
        const size_t head_end = c.in.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            return std::nullopt;
        }
        std::string_view head(c.in.data(), head_end);
        *status = head.size() > 12 ? std::atoi(head.data() + 9) : 0;
        size_t length = 0;
        for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos;) {
            at += 2;
            if (head.size() - at > 15 && strncasecmp(head.data() + at, "content-length:", 15) == 0) {
                length = size_t(std::strtoul(head.data() + at + 15, nullptr, 10));
            }
        }
        if (c.in.size() < head_end + 4 + length) {
            return std::nullopt;
        }
        std::string body = c.in.substr(head_end + 4, length);
        c.in.erase(0, head_end + 4 + length);
        return body;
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
                later(p, 1, o_.status_poll_ms);
                return;
            }
            // Expired, idle or refused: into the pool again.
            ++stats_.unexpected;
            later(p, 2, o_.status_poll_ms);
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
            later(p, 2, o_.status_poll_ms);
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
        const bool counted = m->sent_at >= window_start_ && now <= window_end_;
        const bool playing = message.find("\"gameStatus\":\"playing\"") != std::string::npos;
        if (counted) {
            const double ms = std::chrono::duration<double, std::milli>(now - m->sent_at).count();
            stats_.both_ms.push_back(ms);
            (playing ? stats_.plain_ms : stats_.settling_ms).push_back(ms);
            stats_.mover_ms.push_back(
                std::chrono::duration<double, std::milli>(m->seen_at[mover] - m->sent_at).count());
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
            later(*m->seats[m->turn], 0, think());
        }
    }

    void maybe_start(Match &m) {
        if (m.started || !m.seats[0] || !m.seats[1] || !m.seats[0]->has_snapshot || !m.seats[1]->has_snapshot) {
            return;
        }
        m.started = true;
        m.turn = 0;
        later(*m.seats[0], 0, think());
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
                later(*p, 2, think());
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

    double think() { return o_.think_ms * (0.5 + double(rng_() % 1000) / 1000.0); }

    void later(Player &p, int what, double ms) { wakes_.push({Clock::now() + to_duration(ms / 1000.0), &p, what}); }

    int run_due() {
        const Clock::time_point now = Clock::now();
        while (!wakes_.empty() && wakes_.top().at <= now) {
            const Wake w = wakes_.top();
            wakes_.pop();
            if (stopping_) {
                continue;
            }
            if (w.what == 0) {
                make_move(*w.player);
            } else if (w.what == 1) {
                http(*w.player, Http::Status, "GET", "/matchmaking/status", {});
            } else {
                send_join(*w.player);
            }
        }
        if (wakes_.empty()) {
            return 50;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakes_.top().at - now).count();
        return int(std::clamp<long long>(wait, 0, 50));
    }

    void on_readable(Conn &c) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, size_t(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                if (c.room && c.player->match && c.player->match->over) {
                    close(c);  // the room closing a finished match
                    return;
                }
                broken(c);
                return;
            }
            break;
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
        std::vector<epoll_event> events(1024);
        while (!done() && Clock::now() < limit) {
            const int timeout_ms = run_due();
            const Clock::time_point before = Clock::now();
            const int n = epoll_wait(epoll_, events.data(), int(events.size()), timeout_ms);
            // The driver itself held up (another program on its core): every
            // move in flight looks that much slower, so it is counted apart.
            const double late_ms =
                std::chrono::duration<double, std::milli>(Clock::now() - before).count() - timeout_ms;
            if (late_ms > 5.0 && before >= window_start_ && before <= window_end_) {
                ++stats_.driver_stalls;
                stats_.driver_max_stall_ms = std::max(stats_.driver_max_stall_ms, late_ms);
            }
            for (int i = 0; i < n; ++i) {
                auto *c = static_cast<Conn *>(events[size_t(i)].data.ptr);
                if (c->fd < 0) {
                    continue;
                }
                if (events[size_t(i)].events & EPOLLOUT) {
                    flush(*c);
                }
                if (c->fd >= 0 && (events[size_t(i)].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                    on_readable(*c);
                }
            }
            run_due();
        }
    }

    long server_cpu_ticks() const { return process_cpu_ticks(pid_t(o_.server_pid)); }

    void report(int match_count, long cpu_before, long cpu_after) {
        auto quantile = [](std::vector<double> &l, double q) {
            std::sort(l.begin(), l.end());
            return l.empty() ? 0.0 : l[std::min(l.size() - 1, size_t(q * double(l.size())))];
        };
        std::vector<double> &both = stats_.both_ms;
        std::vector<double> &mover = stats_.mover_ms;
        const double cpu_us = double(cpu_after - cpu_before) * 1e6 / double(sysconf(_SC_CLK_TCK));
        const double p99 = quantile(both, 0.99);
        std::printf("matches=%d room_moves_per_s=%.0f room_p99_ms=%.3f cpu_us_per_move=%.1f\n", match_count,
                    double(stats_.moves) / o_.seconds, p99,
                    stats_.moves ? cpu_us / double(stats_.moves) : 0.0);
        std::printf("matches=%d moves=%ld settled=%ld matches_started=%ld p50_ms=%.3f p999_ms=%.3f max_ms=%.3f "
                    "mover_p99_ms=%.3f refused=%ld unexpected=%ld errors=%ld driver_stalls_over_5ms=%ld "
                    "driver_max_stall_ms=%.1f\n",
                    match_count, stats_.moves, stats_.settled, stats_.matches_started, quantile(both, 0.5),
                    quantile(both, 0.999), both.empty() ? 0.0 : both.back(), quantile(mover, 0.99), stats_.refused,
                    stats_.unexpected, stats_.errors, stats_.driver_stalls, stats_.driver_max_stall_ms);
        std::printf("matches=%d plain_moves=%zu plain_p99_ms=%.3f settling_moves=%zu settling_p50_ms=%.3f "
                    "settling_p99_ms=%.3f\n",
                    match_count, stats_.plain_ms.size(), quantile(stats_.plain_ms, 0.99), stats_.settling_ms.size(),
                    quantile(stats_.settling_ms, 0.5), quantile(stats_.settling_ms, 0.99));
        std::fflush(stdout);
    }

    Options o_;
    int epoll_ = -1;
    Stats stats_;
    std::unordered_map<long, std::unique_ptr<Match>> matches_;
    std::priority_queue<Wake> wakes_;
    Clock::time_point window_start_ = Clock::time_point::max();
    Clock::time_point window_end_ = Clock::time_point::max();
    bool stopping_ = false;
    size_t seated_ = 0;
    int next_index_ = 0;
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
        } else if (name == "--matches") {
            o.steps = parse_list(value);
        } else if (name == "--seconds") {
            o.seconds = std::atof(value);
        } else if (name == "--think-ms") {
            o.think_ms = std::atof(value);
        } else if (name == "--min-moves") {
            o.min_moves = std::max(BLOCK, std::atoi(value));
        } else if (name == "--max-moves") {
            o.max_moves = std::atoi(value);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    o.max_moves = std::max(o.max_moves, o.min_moves);
    if (o.port <= 0 || o.server_pid <= 0 || o.steps.empty() || o.seconds <= 0) {
        std::fprintf(stderr, "usage: %s --port P --server-pid PID --matches 10,100,500 [--seconds S]\n", argv[0]);
        return 2;
    }
    Driver driver(o);
    for (int matches : o.steps) {
        if (!driver.run_step(matches)) {
            return 1;
        }
    }
    return 0;
}
