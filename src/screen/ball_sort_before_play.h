#pragma once

#include "core/http_request.h"

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
struct AppContext;

// Where a ball-sort game begins: the stakes the service offers, the ones
// the playable balance covers, a confirmation, the start request and the
// game screen for the game the service created.
class BallSortBeforePlay : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *SCREEN_ID = "screen/ball_sort_before_play";
    static constexpr int STAKE_BUTTON_MIN_HEIGHT = 80;

    explicit BallSortBeforePlay(AppContext &context, QWidget *parent = nullptr);

    double playable_balance() const { return playable_balance_; }
    // True from the confirmed stake until the service's answer.
    bool starting_game() const { return start_request_ != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _load_prices();
    void _on_prices_reply(int result, int status, const QByteArray &body);
    void _show_stakes(const QJsonArray &stakes);
    void _select_stake(const QJsonObject &stake);
    void _start_game(qint64 play_price_id);
    void _on_start_reply(int status, const QByteArray &body, qint64 play_price_id);
    void _set_stakes_enabled(bool on);
    void _show_loading(const QString &text);
    void _hide_loading();
    void _show_error(const QString &text);

    AppContext &context_;
    double playable_balance_ = 0.0;

    QLabel *title_ = nullptr;
    QLabel *balance_label_ = nullptr;
    QLabel *loading_label_ = nullptr;
    QVBoxLayout *stake_list_ = nullptr;
    QPushButton *back_button_ = nullptr;

    struct StakeButton {
        QPushButton *button;
        double price;
    };
    QList<StakeButton> stake_buttons_;

    QPointer<QMessageBox> confirm_dialog_;
    QPointer<HttpRequest> start_request_;
};
