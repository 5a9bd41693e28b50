#pragma once

#include "screen/screen_base.h"

#include <QJsonObject>
#include <memory>
#include <optional>

class OutlinedLabel;
class QLabel;
class ScrollingList;
class ServiceRequest;
struct LeaderboardRow;
struct PoolView;
struct ServiceReply;

// The tournament running on the service: its name, status, end and prize
// pool, and the leaderboard with the player's own row highlighted (or the
// player's own position under the table). Everything is the service's;
// the screen only formats it.
class RankingPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::RANKING;

    explicit RankingPage(AppContext &context, QWidget *parent = nullptr);
    ~RankingPage() override;

    std::optional<QJsonObject> pool_data;
    std::optional<QJsonObject> my_rank_data;
    qint64 current_user_id = -1;

    // Shows a pool reply (what the request's answer goes through).
    void show_reply(const ServiceReply &reply);

private:
    void _build();
    void _show_no_tournament(const QString &text);
    void _display_pool_header(const PoolView &view);
    void _display_leaderboard(const PoolView &view);
    QWidget *_make_column_header();
    QWidget *_make_row(const LeaderboardRow &row);
    void _fit_columns();

    // The table's columns, sized to what they hold at the screen's size.
    struct Columns;
    std::unique_ptr<Columns> columns_;

    QLabel *title_ = nullptr;
    QLabel *contest_line_ = nullptr;
    OutlinedLabel *prize_line_ = nullptr;
    ScrollingList *list_ = nullptr;
    ServiceRequest *pool_request_ = nullptr;
};
