/*
 * Turns a level number and a seed into a ball-sorting board. recipe() sets the sizes, generate()
 * shuffles balls into tubes until a draw is neither too easy nor unsolvable, and only then hides
 * some of them. Every draw comes from one LevelRandom per attempt, so the board depends on level
 * and seed alone, and changing the order or number of draws changes the boards that stored seeds
 * stand for. Seed 0 goes to the boards kept in boards_; any other seed is generated anew on each
 * call.
 */
#include "level_book.h"

#include "api_error.h"
#include "ball_sort_solver.h"

#include <sodium.h>

#include <algorithm>

namespace devserver {

namespace {

constexpr int PALETTE = 12;
constexpr quint64 LEVEL_SALT = 0x70f1ba11c0ffee00ULL;
// The attempt number is mixed into the low half of the generator's seed and the level into the
// high half, so the two do not overlap.
constexpr quint64 MAX_ATTEMPTS = 1000;

template <typename T>
void shuffle(std::vector<T> &items, LevelRandom &random) {
    // Fisher-Yates from the back: the item at i - 1 changes place with one of the first i, itself
    // included. Lists of none or one are left alone and draw nothing.
    for (size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[static_cast<size_t>(random.below(i))]);
}

}  // namespace

quint64 LevelRandom::next() {
    quint64 z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

quint64 LevelRandom::below(quint64 bound) {
    // The greatest multiple of `bound` that fits; draws from there up are repeated. For bound 10
    // the limit ends in ...610 while the largest draw ends in ...615, so the last six values are
    // dropped. `bound` must not be 0.
    const quint64 limit = ~0ULL - (~0ULL % bound);
    quint64 value;
    do {
        value = next();
    } while (value >= limit);
    return value % bound;
}

// Difficulty grows on three axes: one more colour every six levels (3 to
// 12), hidden balls from level 11 on, and from level 46 taller tubes.
LevelBook::Recipe LevelBook::recipe(int level) {
    Recipe r{};
    // Levels 1 to 6 give 3 colours, level 7 gives 4, and 12 is reached at level 55.
    r.colours = std::min(PALETTE, 3 + (level - 1) / 6);
    r.capacity = level > 45 ? 5 : 4;
    r.empty_tubes = 2;
    // At most half of the balls below the tops are hidden. Level 20 has 6 colours in tubes of 4,
    // so 6 * 3 / 2 = 9 wins over 20 - 10 = 10. The cap also keeps generate() within its list of
    // places.
    r.hidden = level <= 10 ? 0 : std::min(level - 10, r.colours * (r.capacity - 1) / 2);
    return r;
}

const BallBoard &LevelBook::board(int level) {
    if (level < 1 || level > LEVEL_COUNT)
        throw ServiceFault("level out of range");
    std::optional<BallBoard> &slot = boards_[static_cast<size_t>(level - 1)];
    // Filled once and not replaced afterwards, so the returned reference holds as long as the book
    // does.
    if (!slot)
        slot = generate(level, 0);
    return *slot;
}

BallBoard LevelBook::board(int level, quint64 seed) {
    if (seed == 0)
        return board(level);
    if (level < 1 || level > LEVEL_COUNT)
        throw ServiceFault("level out of range");
    return generate(level, seed);
}

quint64 LevelBook::new_seed() {
    quint64 seed = 0;
    // SQLite keeps integers signed: stay below 2^63 so the stored value
    // reads back as it was written.
    while (seed == 0) {
        randombytes_buf(&seed, sizeof seed);
        // Clears the top bit; a draw of 0 or 1 becomes 0 here and is drawn again.
        seed >>= 1;
    }
    return seed;
}

BallBoard LevelBook::generate(int level, quint64 seed) {
    const Recipe s = recipe(level);
    // Seed 0 leaves the fixed boards' generator exactly as it was.
    const quint64 game_part = seed * 0x9e3779b97f4a7c15ULL;
    for (quint64 attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        LevelRandom random(LEVEL_SALT ^ (static_cast<quint64>(level) << 32) ^ attempt ^ game_part);
        std::vector<int> palette(PALETTE);
        for (int i = 0; i < PALETTE; ++i)
            palette[static_cast<size_t>(i)] = i;
        shuffle(palette, random);

        std::vector<int> balls;
        for (int c = 0; c < s.colours; ++c)
            for (int i = 0; i < s.capacity; ++i)
                balls.push_back(palette[static_cast<size_t>(c)]);
        shuffle(balls, random);

        std::vector<std::vector<int>> colours(static_cast<size_t>(s.colours + s.empty_tubes));
        // Fills the first `colours` tubes bottom to top and leaves the last `empty_tubes` empty,
        // which is why the loops below stop at s.colours.
        for (size_t i = 0; i < balls.size(); ++i)
            colours[i / static_cast<size_t>(s.capacity)].push_back(balls[i]);

        // A tube that starts sorted, or a run of three on top, makes the
        // level easier than its number says.
        bool too_easy = false;
        for (int t = 0; t < s.colours; ++t) {
            const auto &tube = colours[static_cast<size_t>(t)];
            const int top = tube.back();
            int run = 0;
            for (auto it = tube.rbegin(); it != tube.rend() && *it == top; ++it)
                ++run;
            too_easy = too_easy || run >= 3;
        }
        // The solver sees every colour; hiding comes later and does not affect whether a board is
        // accepted.
        if (too_easy || !BallSortSolver::solve(colours, s.capacity))
            continue;

        // The top place of each tube is left out, so no tube starts with a hidden ball on top.
        std::vector<std::pair<int, int>> below_top;
        for (int t = 0; t < s.colours; ++t)
            for (int b = 0; b + 1 < s.capacity; ++b)
                below_top.emplace_back(t, b);
        shuffle(below_top, random);

        std::vector<std::vector<Ball>> tubes(colours.size());
        for (size_t t = 0; t < colours.size(); ++t)
            for (int colour : colours[t])
                tubes[t].push_back(Ball{static_cast<std::int8_t>(colour), false});
        for (int h = 0; h < s.hidden; ++h) {
            const auto [t, b] = below_top[static_cast<size_t>(h)];
            tubes[static_cast<size_t>(t)][static_cast<size_t>(b)].hidden = true;
        }
        return BallBoard(s.capacity, std::move(tubes));
    }
    throw ServiceFault("no solvable board found for a level");
}

qint64 LevelBook::practice_time_ms(int level, quint64 seed) {
    const Recipe s = recipe(level);
    // Level 1 gives 12 + 4 * 3 + 0 = 24 seconds, so the practice time falls between 16.8 and just
    // under 38.4 seconds.
    const double usual_seconds = 12.0 + 4.0 * s.colours + 2.5 * s.hidden;
    LevelRandom random(seed ^ 0x5eedfaceULL);
    // Between 0.7 and 1.6 times the usual time: sometimes quicker than a
    // good player, sometimes slower.
    const double factor = 0.7 + 0.9 * static_cast<double>(random.below(10'000)) / 10'000.0;
    return static_cast<qint64>(usual_seconds * factor * 1000.0);
}

}  // namespace devserver
