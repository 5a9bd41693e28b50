#pragma once

#include "ball_board.h"

#include <array>
#include <optional>

namespace devserver {

// The 60 levels. A level is a recipe (colours, capacity, hidden balls);
// each game draws its own board from the recipe and a random seed kept with
// the game, so both players of a game solve the same board, and a board
// seen once (or quit on purpose to wait for a refund) tells nothing about
// the next game. Boards come from the service's own random generator (never
// the standard library's distributions, whose output differs between
// implementations), so a stored seed gives the same board on every run. A
// board is used only once the solver has solved it.
class LevelBook {
public:
    static constexpr int LEVEL_COUNT = 60;

    // What a level's boards are made of.
    struct Recipe {
        int colours;
        int capacity;
        int empty_tubes;
        int hidden;
    };

    static Recipe recipe(int level);
    // The starting board of `level` (1..LEVEL_COUNT) for the game with
    // `seed`. Seed 0 is the level's one fixed board, which games stored
    // before boards were drawn per game still play.
    BallBoard board(int level, quint64 seed);
    // The fixed board of `level`, generated on first use.
    const BallBoard &board(int level);
    // A new game's seed: random, never 0.
    static quint64 new_seed();
    // A plausible solving time for the practice opponent, in milliseconds,
    // drawn from `seed` around the level's usual time.
    static qint64 practice_time_ms(int level, quint64 seed);

private:
    static BallBoard generate(int level, quint64 seed);
    std::array<std::optional<BallBoard>, LEVEL_COUNT> boards_;
};

// splitmix64: small, fast and the same everywhere.
class LevelRandom {
public:
    explicit LevelRandom(quint64 seed) : state_(seed) {}
    quint64 next();
    // Uniform in [0, bound) without modulo bias.
    quint64 below(quint64 bound);

private:
    quint64 state_;
};

}  // namespace devserver
