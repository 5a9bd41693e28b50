#pragma once

#include <optional>
#include <vector>

namespace devserver {

// Depth-first search for a solution of a fully known board, used to make
// sure every generated level can be solved. Moves carry the whole run of
// equal colours on top, as many balls as fit.
class BallSortSolver {
public:
    struct Move {
        int from;
        int to;
    };

    // `tubes` are colour indexes, bottom first. Gives up (nullopt) after
    // `node_budget` distinct positions.
    static std::optional<std::vector<Move>> solve(const std::vector<std::vector<int>> &tubes,
                                                  int capacity, int node_budget = 200'000);
};

}  // namespace devserver
