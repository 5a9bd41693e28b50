#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

struct AppContext;
class NoticeBanner;
class OverlayLayer;
class ServiceRequest;
class UpdateCheck;

// Fetches the signed-in player's pending notices and shows each new one as
// a banner at the top of the overlay, marking it read on the service. A
// game result for the game on screen needs no banner. A failed poll shows
// nothing; the next one tries again.
class NoticesPoll : public QObject {
    Q_OBJECT
public:
    // `update` is the update check whose card stays above every banner.
    NoticesPoll(AppContext &context, OverlayLayer *overlay, const UpdateCheck &update, QObject *parent = nullptr);
    ~NoticesPoll() override;

    // One poll; does nothing while one is in flight or without a signed-in
    // player.
    void poll();
    bool is_polling() const;
    bool has_seen(qint64 notice_id) const { return seen_.contains(notice_id); }
    // Banners on screen, top to bottom.
    QList<NoticeBanner *> banners() const;

signals:
    void finished();
    void banner_shown(NoticeBanner *banner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _show_notices(const QJsonArray &notices);
    bool _screen_shows_game(qint64 game_id) const;
    void _show_banner(const QString &title, const QString &body, const QString &result);
    void _remove_banner(NoticeBanner *banner);
    void _layout_banners();

    AppContext &context_;
    QPointer<OverlayLayer> overlay_;
    const UpdateCheck &update_;
    ServiceRequest *call_ = nullptr;
    ServiceRequest *read_call_ = nullptr;
    QList<QPointer<NoticeBanner>> banners_;
    QSet<qint64> seen_;
};
