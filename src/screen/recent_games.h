#pragma once

#include "core/http_request.h"

#include <QJsonArray>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct AppContext;
struct RecentGameCard;

// The player's latest ball-sort games as the service reports them, one
// card per game; unfinished games can be resumed from their card.
class RecentGames : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *SCREEN_ID = "screen/recent_games";
    static constexpr int CARD_MIN_HEIGHT = 100;

    explicit RecentGames(AppContext &context, QWidget *parent = nullptr);

    // Loads the list again; what the Refresh button does.
    void load_games();
    bool loading() const { return request_ != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _on_reply(int result, int status, const QByteArray &body);
    void _show_games(const QJsonArray &games);
    void _clear_cards();
    QFrame *_make_card(const RecentGameCard &card);
    void _resume(const RecentGameCard &card);
    void _show_error(const QString &text);
    qint64 _player_id() const;

    AppContext &context_;
    QLabel *loading_label_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *list_layout_ = nullptr;
    QPushButton *refresh_button_ = nullptr;
    QPushButton *back_button_ = nullptr;
    QPointer<HttpRequest> request_;
};
