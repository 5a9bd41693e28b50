#include "screen/ranking_page.h"

#include "core/app_context.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/service_request.h"
#include "ranking/leaderboard_row.h"
#include "ranking/pool_view.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Column widths; the player's name takes what is left.
constexpr int RANK_WIDTH = 56;
constexpr int SCORE_WIDTH = 64;
constexpr int PRIZE_WIDTH = 84;
constexpr int ROW_SPACING = 4;

// An address has no blanks to wrap at: a zero-width break after "@" and
// ".", and inside any longer run every RUN characters, lets a narrow column
// show the whole name on two lines.
QString breakable(const QString &text) {
    constexpr int RUN = 10;
    QString out;
    int run = 0;
    for (const uint point : text.toUcs4()) {
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
        ++run;
        if (point == '@' || point == '.' || run == RUN) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// Cells are one line; only names and notes wrap.
QLabel *cell(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold, QWidget *parent,
             Qt::Alignment alignment = Qt::AlignCenter, bool wrap = false) {
    return screen_kit::text_label(name, {pixels, bold, colour, alignment, wrap}, parent, text);
}

// A column of one or two lines, fixed width or taking the free width.
QWidget *column_of(QWidget *parent, int width, std::initializer_list<QLabel *> labels) {
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QLabel *label : labels) {
        label->setParent(column);
        layout->addWidget(label);
    }
    if (width > 0) {
        column->setFixedWidth(width);
    }
    return column;
}
}  // namespace

RankingPage::RankingPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    pool_request_ = new ServiceRequest(context_.config, &context_.session, this);
    set_backdrop(Backdrop::Violet);
    _build();
    if (const QJsonObject *user = context_.session.get_user()) {
        current_user_id = json_util::integer(user->value(QStringLiteral("id")), -1);
    }
    enter();
    if (!require_sign_in()) {
        return;
    }
    contest_line_->setText(
        context_.translations.t(QStringLiteral("loading_tournament"), QStringLiteral("⏳ Loading tournament...")));
    prize_line_->clear();
    pool_request_->get(QStringLiteral("/pools/active-pool?rulo_id=2"),
                       [this](const ServiceReply &reply) { show_reply(reply); });
}

void RankingPage::_build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 24, 12, 16);
    layout->setSpacing(8);

    title_ = screen_kit::text_label(QStringLiteral("title"), {28, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true},
                                    this,
                                    context_.translations.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament")));
    layout->addWidget(title_);
    contest_line_ = screen_kit::text_label(QStringLiteral("contest_line"),
                                           {16, true, GlobalTheme::COLOR_STATUS_AMBER, Qt::AlignCenter, true}, this);
    layout->addWidget(contest_line_);
    prize_line_ = screen_kit::text_label(QStringLiteral("prize_pool_line"),
                                         {20, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true}, this);
    layout->addWidget(prize_line_);

    list_ = new ScrollingList(QStringLiteral("ranking_scroll"), QStringLiteral("leaderboard_list"), QMargins(2, 2, 2, 2),
                              6, this);
    layout->addWidget(list_, 1);

    QPushButton *back = make_back_button(screen_ids::HOME);
    back->setMinimumHeight(56);
    layout->addWidget(back);
}

void RankingPage::show_reply(const ServiceReply &reply) {
    const PoolView view = PoolView::from_reply(reply.sent ? reply.status : 0, reply.body, current_user_id,
                                               context_.translations);
    if (!view.no_tournament.isEmpty()) {
        pool_data.reset();
        my_rank_data.reset();
        _show_no_tournament(view.no_tournament);
        return;
    }
    pool_data = reply.object.value(QStringLiteral("pool")).toObject();
    const QJsonValue my_rank = reply.object.value(QStringLiteral("my_rank"));
    my_rank_data = my_rank.isObject() ? std::optional<QJsonObject>(my_rank.toObject()) : std::nullopt;
    _display_pool_header(view);
    _display_leaderboard(view);
}

void RankingPage::_show_no_tournament(const QString &text) {
    contest_line_->setText(text);
    prize_line_->clear();
    list_->clear();
    list_->add(cell(QStringLiteral("no_tournament"), text, GlobalTheme::COLOR_MUTED, 18, false, list_->list(),
                    Qt::AlignCenter, true));
}

void RankingPage::_display_pool_header(const PoolView &view) {
    title_->setText(view.title);
    contest_line_->setText(view.contest_line);
    screen_kit::set_text_colour(contest_line_, view.contest_colour);
    prize_line_->setText(view.prize_line);
}

void RankingPage::_display_leaderboard(const PoolView &view) {
    list_->clear();
    if (!view.empty_board.isEmpty()) {
        list_->add(cell(QStringLiteral("empty_board"), view.empty_board, GlobalTheme::COLOR_MUTED, 18, false,
                        list_->list(), Qt::AlignCenter, true));
        return;
    }
    list_->add(_make_column_header());
    for (const LeaderboardRow &row : view.rows) {
        list_->add(_make_row(row));
    }
    if (view.own_rank_follows) {
        list_->add(cell(QStringLiteral("separator_dots"), QStringLiteral("· · ·"), GlobalTheme::COLOR_MUTED, 16, false,
                        list_->list()));
        list_->add(cell(QStringLiteral("separator_text"), QStringLiteral("─── Your position ───"),
                        GlobalTheme::COLOR_LINK_BLUE, 16, true, list_->list()));
        list_->add(_make_row(view.own_rank));
    }
}

QWidget *RankingPage::_make_column_header() {
    auto *bar = new ListCard(QStringLiteral("column_header"), list_->list());
    bar->setMinimumHeight(0);
    bar->set_tint(GlobalTheme::COLOR_RANK_HEADER_BAR, GlobalTheme::COLOR_RANK_HEADER_BAR);
    bar->column()->setContentsMargins(8, 6, 8, 6);
    auto *row = new QHBoxLayout;
    row->setSpacing(ROW_SPACING);
    row->addWidget(column_of(bar, RANK_WIDTH,
                             {cell(QStringLiteral("header_rank"), QStringLiteral("🏅 RANK"), GlobalTheme::COLOR_GOLD, 14,
                                   true, bar)}));
    row->addWidget(column_of(bar, 0,
                             {cell(QStringLiteral("header_player"), QStringLiteral("👤 PLAYER"),
                                   GlobalTheme::COLOR_LAVENDER, 14, true, bar)}),
                   1);
    row->addWidget(column_of(bar, SCORE_WIDTH,
                             {cell(QStringLiteral("header_score"), QStringLiteral("⭐ SCORE"),
                                   GlobalTheme::COLOR_SCORE_CYAN, 14, true, bar)}));
    row->addWidget(column_of(bar, PRIZE_WIDTH,
                             {cell(QStringLiteral("header_prize"), QStringLiteral("💎 PRIZE"), GlobalTheme::COLOR_GOLD,
                                   14, true, bar)}));
    bar->column()->addLayout(row);
    return bar;
}

ListCard *RankingPage::_make_row(const LeaderboardRow &row) {
    auto *card = new ListCard(row.own_rank_row ? QStringLiteral("own_rank_row") : QStringLiteral("leaderboard_row"),
                              list_->list());
    card->setMinimumHeight(0);
    card->set_tint(row.fill(), row.own ? row.border() : row.fill(), 2);
    card->column()->setContentsMargins(8, 8, 8, 8);
    card->setProperty("own", row.own);

    auto *line = new QHBoxLayout;
    line->setSpacing(ROW_SPACING);
    line->addWidget(column_of(card, RANK_WIDTH,
                              {cell(QStringLiteral("row_rank"), row.rank_text, GlobalTheme::COLOR_TEXT_WHITE,
                                    row.medal ? 26 : 16, true, card)}));
    QLabel *name = cell(QStringLiteral("row_name"), breakable(row.name), row.name_colour(), 15, true, card,
                        Qt::AlignLeft | Qt::AlignVCenter, true);
    QLabel *stats = cell(QStringLiteral("row_stats"), row.stats, GlobalTheme::COLOR_MUTED, 14, false, card,
                         Qt::AlignLeft | Qt::AlignVCenter, true);
    line->addWidget(column_of(card, 0, {name, stats}), 1);
    line->addWidget(column_of(card, SCORE_WIDTH,
                              {cell(QStringLiteral("row_score"), row.score_text, GlobalTheme::COLOR_STATUS_GREEN, 16,
                                    true, card)}));
    QLabel *prize = cell(QStringLiteral("row_prize"), row.prize_text,
                         row.own_rank_row ? GlobalTheme::COLOR_MUTED : GlobalTheme::COLOR_GOLD, 15, true, card);
    QLabel *pct = cell(QStringLiteral("row_pct"), row.pct_text, GlobalTheme::COLOR_TEXT_LIGHT, 14, false, card);
    line->addWidget(column_of(card, PRIZE_WIDTH, {prize, pct}));
    card->column()->addLayout(line);
    return card;
}
