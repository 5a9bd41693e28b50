#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

struct AppContext;
class OverlayLayer;
class ServiceRequest;
class UpdateCard;

// Asks the service whether this build must or may be updated and shows the
// update card on the overlay: a required card blocks the app for the run,
// an optional one can be put off until a newer build ("Later", kept in
// "update_dismissed.cfg"). A failed check shows nothing.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr const char *APP_SLUG = "tovi-ball-puzzle";
    static constexpr int APP_BUILD = 5;
    static constexpr const char *DISMISS_FILE = "update_dismissed.cfg";

    UpdateCheck(AppContext &context, OverlayLayer *overlay, QObject *parent = nullptr);
    ~UpdateCheck() override;

    // One check; does nothing while one is in flight or once a required
    // card has blocked the app.
    void check();
    bool is_checking() const;
    bool is_blocked() const { return blocked_; }
    UpdateCard *card() const;
    QString dismiss_file_path() const;

    // "tovi-ball-puzzle" as the player reads it: "Tovi Ball Puzzle".
    static QString display_name();

signals:
    void finished();
    void card_shown(UpdateCard *card);

private:
    void _on_reply(const QJsonObject &reply);
    std::optional<qint64> _dismissed_build() const;
    bool _is_dismissed(qint64 build) const;
    void _show_card(bool required, const QString &download_url, const QString &version, const QString &notes,
                    qint64 build);
    void _remove_card();
    void _on_later(qint64 build);

    AppContext &context_;
    QPointer<OverlayLayer> overlay_;
    ServiceRequest *call_ = nullptr;
    bool blocked_ = false;
    QPointer<UpdateCard> card_;
};
