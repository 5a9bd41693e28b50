#pragma once

#include "screen/match_endings_link.h"
#include "widgets/match_menu.h"
#include "widgets/match_popup.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <optional>

class ServiceRequest;
struct AppContext;
struct MatchRecord;
struct ServiceReply;

// How a head-to-head match ends on its screen: the "⋮" menu (quit, offer a
// draw), the answer to an opponent's offer, the four ending popups, the
// reports to the service and the way back to the stake screen.
//
// The service decides every result. An ending this player brings about (a
// five found on the own board, a quit, an accepted draw) is shown at once
// and reported; when the service refuses the report, its match record is
// read and its result shown in place of ours, or, when it says the match
// goes on, the match goes on. The way back waits for that verdict.
class MatchEndings : public QObject, public MatchEndingsPort {
    Q_OBJECT
public:
    MatchEndings(AppContext &context, MatchEndingsHost &host, QObject *parent);

    void create_menu_button() override;
    void start_win_ending() override;
    void end_from_poll(qint64 winner_id) override;
    void show_crash_ending() override;
    void open_draw_dialog() override;
    void return_to_menu() override;
    void screen_leaving() override;

    // What the player chooses in the menu.
    void open_menu();
    void ask_quit();
    void offer_draw();

    MatchMenuButton *menu_button() const { return menu_button_; }
    MatchMenu *menu() const { return menu_; }
    MatchPopup *popup() const { return popup_; }
    QMessageBox *draw_dialog() const { return draw_dialog_; }
    QMessageBox *quit_dialog() const { return quit_dialog_; }
    // The report of an ending is out, or its record is being read.
    bool awaiting_verdict() const { return verdict_ != Verdict::None; }
    bool returning() const { return returning_; }

signals:
    // The service's verdict on an ending of ours is in (confirmed, replaced
    // or the match resumed).
    void verdict_settled();
    // The way back has finished and the stake screen was asked for.
    void returned();

private:
    enum class Verdict { None, Report, Record };

    void show_popup(MatchPopup::Kind kind);
    void close_open_dialogs();
    void confirm_quit();
    void accept_draw();
    void decline_draw();
    void draw_ending(bool report);
    // The service answered a report of `shown`: a refusal has the record
    // read; anything else settles the verdict.
    void report_answered(MatchPopup::Kind shown, const ServiceReply &reply);
    void read_record(MatchPopup::Kind shown);
    void record_read(MatchPopup::Kind shown, const std::optional<MatchRecord> &record);
    void settle_verdict();
    void resume_match();
    void begin_return();
    void read_balances();
    void finish_return();
    QString path(const QString &action) const;
    QString text(const char *key) const;

    AppContext &context_;
    MatchEndingsHost &host_;

    ServiceRequest *win_ = nullptr;
    ServiceRequest *draw_ = nullptr;
    ServiceRequest *offer_ = nullptr;
    ServiceRequest *offer_clear_ = nullptr;
    ServiceRequest *quit_ = nullptr;
    ServiceRequest *end_ = nullptr;
    ServiceRequest *leave_ = nullptr;
    ServiceRequest *record_ = nullptr;
    ServiceRequest *profile_ = nullptr;

    QPointer<MatchMenuButton> menu_button_;
    QPointer<MatchMenu> menu_;
    QPointer<MatchPopup> popup_;
    QPointer<QMessageBox> draw_dialog_;
    QPointer<QMessageBox> quit_dialog_;

    Verdict verdict_ = Verdict::None;
    bool return_wanted_ = false;
    bool returning_ = false;
    bool turn_before_offer_ = false;  // the own turn when an offer's dialog took the cells
    bool left_ = false;          // the leave call of the way back has completed
    bool balances_read_ = false;  // and so has the read of the balances
};
