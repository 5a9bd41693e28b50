#pragma once

#include "screen/screen_base.h"

#include <QJsonArray>

class ListCard;
class QLabel;
class QPushButton;
class ScrollingList;
class ServiceRequest;
struct RecentGameCard;
struct ServiceReply;

// The player's latest ball-sort games as the service reports them, one
// card per game; unfinished games can be resumed from their card.
class RecentGames : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::RECENT_GAMES;
    static constexpr int CARD_MIN_HEIGHT = 100;  // as a ListCard

    explicit RecentGames(AppContext &context, QWidget *parent = nullptr);

    // Loads the list again; what the Refresh button does.
    void load_games();
    bool loading() const;

private:
    QString _text(const QString &key) const;
    void _build();
    void _on_reply(const ServiceReply &reply);
    void _show_games(const QJsonArray &games);
    void _clear_cards();
    ListCard *_make_card(const RecentGameCard &card);
    void _resume(const RecentGameCard &card);
    qint64 _player_id() const;

    QLabel *loading_label_ = nullptr;
    ScrollingList *list_ = nullptr;
    QPushButton *refresh_button_ = nullptr;
    QPushButton *back_button_ = nullptr;
    ServiceRequest *games_ = nullptr;
};
