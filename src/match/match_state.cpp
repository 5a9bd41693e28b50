/*
 * Sets the player's symbol, the opponent's and the opening turn from a seat number.
 */
#include "match/match_state.h"

void MatchState::take_seat(int player_number) {
    if (player_number == 1) {
        set_my_symbol(QStringLiteral("X"));
        is_my_turn = true;
    } else if (player_number == 2) {
        set_my_symbol(QStringLiteral("O"));
        is_my_turn = false;
    } else {
        // An unknown seat also wipes symbols set earlier, so has_symbol() answers false again.
        my_symbol.clear();
        opponent_symbol.clear();
        is_my_turn = false;
    }
}

void MatchState::set_my_symbol(const QString &symbol) {
    my_symbol = symbol;
    // Anything but "X" or "O" leaves the opponent without a symbol.
    opponent_symbol = symbol == QLatin1String("X")   ? QStringLiteral("O")
                      : symbol == QLatin1String("O") ? QStringLiteral("X")
                                                     : QString();
}
