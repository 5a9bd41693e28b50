#pragma once

#include "ball_board.h"

#include <array>
#include <optional>

namespace devserver {

// The 60 levels. Each is generated from its number alone, with the
// service's own random generator (never the standard library's
// distributions, whose output differs between implementations), so both
// players of a game, and every run of the service, get the same board.
// A level is kept only once the solver has solved it.
class LevelBook {
public:
    static constexpr int LEVEL_COUNT = 60;

    struct Spec {
        int colours;
        int capacity;
        int empty_tubes;
        int hidden;
    };

    static Spec spec(int level);
    // The starting board of `level` (1..LEVEL_COUNT), generated on first use.
    const BallBoard &board(int level);
    // A plausible solving time for the practice opponent, in milliseconds,
    // drawn from `seed` around the level's usual time.
    static qint64 practice_time_ms(int level, quint64 seed);

private:
    static BallBoard generate(int level);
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
