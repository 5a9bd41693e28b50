#include "ball_sort_solver.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace devserver {

namespace {

using State = std::vector<std::string>;

struct Search {
    int capacity;
    int budget;
    std::unordered_set<std::string> seen;
    std::vector<BallSortSolver::Move> path;

    static std::string key(const State &state) {
        // Tube order does not matter for solvability: sorting merges
        // positions that differ only by which tube holds what.
        State sorted = state;
        std::sort(sorted.begin(), sorted.end());
        std::string out;
        for (const std::string &tube : sorted) {
            out += tube;
            out += '|';
        }
        return out;
    }

    bool complete(const std::string &tube) const {
        return static_cast<int>(tube.size()) == capacity &&
               std::all_of(tube.begin(), tube.end(), [&](char c) { return c == tube.front(); });
    }

    bool solved(const State &state) const {
        return std::all_of(state.begin(), state.end(),
                           [&](const std::string &tube) { return tube.empty() || complete(tube); });
    }

    static bool uniform(const std::string &tube) {
        return std::all_of(tube.begin(), tube.end(), [&](char c) { return c == tube.front(); });
    }

    bool dfs(State &state) {
        if (solved(state))
            return true;
        if (budget-- <= 0)
            return false;
        if (!seen.insert(key(state)).second)
            return false;
        const int n = static_cast<int>(state.size());
        // Moves onto a matching top first: they never undo progress. Empty
        // tubes are interchangeable, so only the first one is tried.
        for (int pass = 0; pass < 2; ++pass) {
            for (int from = 0; from < n; ++from) {
                const std::string &source = state[static_cast<size_t>(from)];
                if (source.empty() || complete(source))
                    continue;
                const char colour = source.back();
                int run = 0;
                for (auto it = source.rbegin(); it != source.rend() && *it == colour; ++it)
                    ++run;
                bool tried_empty = false;
                for (int to = 0; to < n; ++to) {
                    if (to == from)
                        continue;
                    const std::string &destination = state[static_cast<size_t>(to)];
                    const int free = capacity - static_cast<int>(destination.size());
                    if (free <= 0)
                        continue;
                    if (destination.empty()) {
                        if (pass == 0 || uniform(source) || tried_empty)
                            continue;
                        tried_empty = true;
                    } else if (pass == 1 || destination.back() != colour) {
                        continue;
                    }
                    const int count = std::min(run, free);
                    State next = state;
                    next[static_cast<size_t>(to)].append(static_cast<size_t>(count), colour);
                    next[static_cast<size_t>(from)].resize(source.size() - static_cast<size_t>(count));
                    path.push_back({from, to});
                    if (dfs(next))
                        return true;
                    path.pop_back();
                    if (budget <= 0)
                        return false;
                }
            }
        }
        return false;
    }
};

}  // namespace

std::optional<std::vector<BallSortSolver::Move>>
BallSortSolver::solve(const std::vector<std::vector<int>> &tubes, int capacity, int node_budget) {
    State state;
    for (const auto &tube : tubes) {
        std::string text;
        for (int colour : tube)
            text += static_cast<char>('A' + colour);
        state.push_back(text);
    }
    Search search{capacity, node_budget, {}, {}};
    if (!search.dfs(state))
        return std::nullopt;
    return search.path;
}

}  // namespace devserver
