#pragma once

#include <QString>

// The id of a screen: what the registry files its factory under and what a
// switch asks for. Only the constants below are ever used, so a misspelt
// screen fails to compile instead of being refused at run time.
struct ScreenId {
    const char *text;

    QString name() const { return QString::fromLatin1(text); }
    bool operator==(const ScreenId &other) const { return name() == other.name(); }
};

// Every screen of the app, including the ones not built yet (a switch to
// those is refused with a console error).
namespace screen_ids {
inline constexpr ScreenId START{"screen/startPage"};
inline constexpr ScreenId LOGIN{"screen/loginPage"};
inline constexpr ScreenId REGISTER{"screen/registerPage"};
inline constexpr ScreenId HOME{"screen/homePage"};
inline constexpr ScreenId SETTINGS{"screen/settingsPage"};
inline constexpr ScreenId PROFILE{"screen/profilePage"};
inline constexpr ScreenId DEPOSIT{"screen/depositPage"};
inline constexpr ScreenId WITHDRAW{"screen/withdrawPage"};
inline constexpr ScreenId HISTORY{"screen/historyPage"};
inline constexpr ScreenId RANKING{"screen/rankingPage"};
inline constexpr ScreenId BALL_SORT_STAKES{"screen/ball_sort_before_play"};
inline constexpr ScreenId BALL_SORT_GAME{"screen/ball_sort_game"};
inline constexpr ScreenId RECENT_GAMES{"screen/recent_games"};
inline constexpr ScreenId MATCH_STAKES{"screen/beforePlayPage"};
inline constexpr ScreenId MATCHMAKING{"screen/matchmakingPage"};
inline constexpr ScreenId MATCH{"screen/playPage"};
}  // namespace screen_ids
