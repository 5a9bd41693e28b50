#pragma once

#include "screen/screen_base.h"

#include <QJsonArray>
#include <QList>

class QLabel;
class QPushButton;
class QTimer;
class PlayPrice;
struct PlayPriceList;
class ScrollingList;
class ServiceRequest;
struct ServiceReply;

// The head-to-head stake screen: the stakes of the shared list that the
// playable balance covers, one PLAY button each; a pick is written to the
// session meta and leads to matchmaking.
class BeforePlayPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::MATCH_STAKES;
    static constexpr int ERROR_MS = 3000;

    explicit BeforePlayPage(AppContext &context, QWidget *parent = nullptr);

    double playable_balance() const { return playable_balance_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // An amount as the screen shows it: "12.5 coins".
    QString _coins(double amount) const;
    void _build();
    void _load_prices();
    void _on_prices_reply(const PlayPriceList &list);
    void _show_stakes(const QList<PlayPrice> &stakes);
    void _pick(qint64 id, double price);
    void _show_error(const QString &text);

    double playable_balance_ = 0.0;
    ServiceRequest *prices_ = nullptr;
    QLabel *balance_label_ = nullptr;
    QLabel *loading_label_ = nullptr;
    ScrollingList *stake_list_ = nullptr;
    QTimer *error_timer_ = nullptr;
};
