#pragma once

#include "screen/screen_base.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class PlayPrice;
struct PlayPriceList;
class ServiceRequest;
class ScrollingList;
struct ServiceReply;

// Where a ball-sort game begins: the stakes the service offers, the ones
// the playable balance covers, a confirmation, the start request and the
// game screen for the game the service created.
class BallSortBeforePlay : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::BALL_SORT_STAKES;
    static constexpr int STAKE_BUTTON_MIN_HEIGHT = 80;

    explicit BallSortBeforePlay(AppContext &context, QWidget *parent = nullptr);

    double playable_balance() const { return playable_balance_; }
    // True from the confirmed stake until the service's answer.
    bool starting_game() const;

private:
    QString _text(const QString &key, const QHash<QString, QString> &values = {}) const;
    // An amount as the screen shows it: "12.5 coins".
    QString _coins(double amount) const;
    void _build();
    void _load_prices();
    void _on_prices_reply(const PlayPriceList &list);
    void _show_stakes(const QList<PlayPrice> &stakes);
    void _select_stake(const PlayPrice &stake);
    void _start_game(qint64 play_price_id);
    void _on_start_reply(const ServiceReply &reply, qint64 play_price_id);
    void _set_stakes_enabled(bool on);
    void _show_balance();
    void _refresh_balance();
    void _show_loading(const QString &text);
    void _hide_loading();

    double playable_balance_ = 0.0;

    QLabel *title_ = nullptr;
    QLabel *balance_label_ = nullptr;
    QLabel *loading_label_ = nullptr;
    ScrollingList *stake_list_ = nullptr;
    QPushButton *back_button_ = nullptr;

    struct StakeButton {
        QPushButton *button;
        double price;
    };
    QList<StakeButton> stake_buttons_;

    QPointer<QMessageBox> confirm_dialog_;
    ServiceRequest *prices_ = nullptr;
    ServiceRequest *start_ = nullptr;
    ServiceRequest *profile_ = nullptr;
};
