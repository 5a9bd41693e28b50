#include "screen/ranking_page.h"

#include "core/app_context.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "ranking/leaderboard_row.h"
#include "ranking/pool_view.h"
#include "widgets/card_row.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/outlined_label.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Design widths of the rank, score and prize columns; each grows to its
// widest text, and the player's name takes what is left.
constexpr int RANK_WIDTH = 56;
constexpr int SCORE_WIDTH = 64;
constexpr int PRIZE_WIDTH = 84;
constexpr int ROW_SPACING = 4;
// The room a row's columns share: the screen's sides, the list's, the
// card's padding (design pixels) and the card's border and the list's
// scroll bar (window pixels, as their style sheets draw them).
constexpr int SCREEN_SIDE = 12;
constexpr int LIST_SIDE = 2;
constexpr int CARD_SIDE = 8;
constexpr int CARD_BORDER_PX = 2;
constexpr int SCROLL_BAR_PX = 8;
// The narrowest the name column gets, in design pixels, when the other
// columns have taken their room.
constexpr int NAME_MIN_WIDTH = 150;
// Text is laid out in whole pixels; a column keeps two spare.
constexpr int TEXT_SLACK_PX = 2;

const QChar BREAK(0x200B);

// The table's headings and the separator read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"header_rank", u"🏅 RANK", u"", u"", u""},
    {u"header_player", u"👤 PLAYER", u"", u"", u""},
    {u"header_score", u"⭐ SCORE", u"", u"", u""},
    {u"header_prize", u"💎 PRIZE", u"", u"", u""},
    {u"separator_dots", u"· · ·", u"", u"", u""},
    {u"your_position", u"─── Your position ───", u"", u"", u""},
};

// An address has no blanks to wrap at: a zero-width break after its "@"
// and after each "." before it (but in the "..." of a cut name) lets a narrow column show the name on two
// lines, split where a reader splits an address (the domain stays whole).
// A name is never broken inside a word: one with no room for a word in its
// column runs on over the score's instead.
QString breakable(const QString &text) {
    QString out;
    out.reserve(text.size() + 4);
    bool domain = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out += c;
        // Not inside the "..." of a cut name.
        const bool dot = c == QLatin1Char('.') && !domain && i + 1 < text.size() && text.at(i + 1) != c;
        if (c == QLatin1Char('@') || dot) {
            out += BREAK;
        }
        domain = domain || c == QLatin1Char('@');
    }
    return out;
}

// Cells are one line unless they wrap (names, notes, and the header's
// words on a narrow phone).
QLabel *cell(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold, QWidget *parent,
             Qt::Alignment alignment = Qt::AlignCenter, bool wrap = false) {
    return screen_kit::text_label(name, {pixels, bold, colour, alignment, wrap}, parent, text);
}

// Lines of a column in the table: one line unless they wrap (names, notes,
// and the header's words on a narrow phone).
screen_kit::TextLook line_look(const QColor &colour, int pixels, bool bold, Qt::Alignment alignment = Qt::AlignCenter,
                               bool wrap = false) {
    return {pixels, bold, colour, alignment, wrap};
}
}  // namespace

// What the fixed columns hold, to size them alike in the header and every
// row: a column is as wide as its widest text on one line when the row has
// room for that beside the name; on a narrow phone (where text stops
// shrinking) the texts that may wrap count by their widest word instead.
struct RankingPage::Columns {
    struct Text {
        QString text;
        int pixels = 0;
        bool bold = false;
        bool wraps = false;
    };
    // A column of one of the table's cards.
    struct Box {
        QPointer<CardRow> card;
        int column = 0;
    };
    struct Column {
        int design = 0;
        std::vector<Text> texts;
        QList<Box> boxes;
        int width = 0;  // as last fitted
    };
    Column rank{RANK_WIDTH, {}, {}};
    Column score{SCORE_WIDTH, {}, {}};
    Column prize{PRIZE_WIDTH, {}, {}};
    std::vector<Text> names;
    // A row's name column, and its name's widest word.
    struct Name {
        QPointer<CardRow> card;
        int column = 0;
        Text text;
    };
    QList<Name> name_boxes;
    int name_width = 0;  // as last fitted

    void clear() {
        for (Column *column : {&rank, &score, &prize}) {
            column->texts.clear();
            column->boxes.clear();
        }
        names.clear();
        name_boxes.clear();
        name_width = 0;
    }

    // What a measure follows from: the text, its size and weight, and
    // whether it counts whole or by its widest word.
    struct Measured {
        int font_px = 0;
        bool bold = false;
        bool whole = false;
        QString text;
        bool operator==(const Measured &other) const {
            return font_px == other.font_px && bold == other.bold && whole == other.whole && text == other.text;
        }
        friend size_t qHash(const Measured &key, size_t seed = 0) {
            return qHashMulti(seed, key.font_px, key.bold, key.whole, key.text);
        }
    };

    static int width_of(const Text &text, const ScreenScale &scale, bool whole) {
        // Rows repeat their texts ("0 🪙", "33.33%"), and laying out one
        // with an emoji reads the emoji's picture each time: one measure
        // per text, size and way.
        static QHash<Measured, int> known;
        const Measured key{scale.font_px(text.pixels), text.bold, whole || !text.wraps, text.text};
        const auto found = known.constFind(key);
        if (found != known.constEnd()) {
            return *found;
        }
        if (known.size() > 5000) {
            known.clear();
        }
        const int width = measure(text, scale, whole);
        known.insert(key, width);
        return width;
    }

    static int measure(const Text &text, const ScreenScale &scale, bool whole) {
        const QFontMetrics metrics(screen_kit::pixel_font(scale.font_px(text.pixels), text.bold));
        if (whole || !text.wraps) {
            return metrics.horizontalAdvance(text.text);
        }
        int widest = 0;
        const QString broken = QString(text.text).replace(BREAK, QLatin1Char(' '));
        for (const QString &word : broken.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            widest = std::max(widest, metrics.horizontalAdvance(word));
        }
        return widest;
    }

    static int width_of(const Column &column, const ScreenScale &scale, bool whole) {
        int widest = scale.px(column.design);
        for (const Text &text : column.texts) {
            widest = std::max(widest, width_of(text, scale, whole) + TEXT_SLACK_PX);
        }
        return widest;
    }

    // `room` is the width the four columns share. The three fixed columns
    // are as wide as their texts on one line (the header's too) when the
    // names have room beside them on one line; otherwise the header's words
    // go onto lines of their own, which leaves the names more room.
    void fit(const ScreenScale &scale, int room) {
        int name_need = scale.px(NAME_MIN_WIDTH);
        for (const Text &name : names) {
            name_need = std::max(name_need, width_of(name, scale, false) + TEXT_SLACK_PX);
        }
        const int spacing = 3 * scale.px(ROW_SPACING);
        const bool whole = width_of(rank, scale, true) + width_of(score, scale, true) + width_of(prize, scale, true) +
                               spacing + name_need <=
                           room;
        int fixed = spacing;
        for (Column *column : {&rank, &score, &prize}) {
            column->width = width_of(*column, scale, whole);
            fixed += column->width;
            for (const Box &box : std::as_const(column->boxes)) {
                if (box.card) {
                    box.card->set_column_width(box.column, column->width);
                }
            }
        }
        name_width = room - fixed;
        for (const Name &name : std::as_const(name_boxes)) {
            spill(name, scale);
        }
    }

    // A name whose widest word has no room in its column runs on over the
    // score's.
    void spill(const Name &name, const ScreenScale &scale) const {
        if (name.card && name_width > 0) {
            name.card->set_spill(name.column, width_of(name.text, scale, false) + TEXT_SLACK_PX > name_width);
        }
    }

    // The name column of a row made after the fit.
    void place_name(CardRow *card, int index, const QString &text, const ScreenScale &scale) {
        const Name name{card, index, {text, 15, true, true}};
        name_boxes.append(name);
        spill(name, scale);
    }

    // A column of a row made after the fit.
    static void place(Column &column, CardRow *card, int index) {
        column.boxes.append({card, index});
        if (column.width > 0) {
            card->set_column_width(index, column.width);
        }
    }

    // Every text the table will hold, before its rows are made.
    void take(const LeaderboardRow &row) {
        rank.texts.push_back({row.rank_text, row.medal ? 26 : 16, true, false});
        // A name counts whole: the header's words give way for it to show
        // on one line.
        names.push_back({breakable(row.name), 15, true, false});
        names.push_back({row.stats, 14, false, true});
        score.texts.push_back({row.score_text, 16, true, false});
        prize.texts.push_back({row.prize_text, 15, true, false});
        // The own-rank row's note may take two lines.
        prize.texts.push_back({row.pct_text, 14, false, true});
    }
};

RankingPage::RankingPage(AppContext &context, QWidget *parent)
    : ScreenBase(context, SCREEN_ID, parent), columns_(std::make_unique<Columns>()) {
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

RankingPage::~RankingPage() = default;

void RankingPage::_build() {
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {SCREEN_SIDE, 24, SCREEN_SIDE, 16}, 8);

    title_ = screen_kit::text_label(QStringLiteral("title"), {28, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true},
                                    this,
                                    context_.translations.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament")));
    layout->addWidget(title_);
    contest_line_ = screen_kit::text_label(QStringLiteral("contest_line"),
                                           {16, true, GlobalTheme::COLOR_STATUS_AMBER, Qt::AlignCenter, true}, this);
    layout->addWidget(contest_line_);
    prize_line_ = new OutlinedLabel(this);
    prize_line_->setObjectName(QStringLiteral("prize_pool_line"));
    prize_line_->setAlignment(Qt::AlignCenter);
    prize_line_->setWordWrap(true);
    screen_kit::set_font(prize_line_, 20, true);
    screen_kit::set_text_colour(prize_line_, GlobalTheme::COLOR_GOLD);
    prize_line_->set_outline(GlobalTheme::COLOR_PRIZE_OUTLINE, 1.5);
    layout->addWidget(prize_line_);

    list_ = new ScrollingList(QStringLiteral("ranking_scroll"), QStringLiteral("leaderboard_list"),
                              QMargins(LIST_SIDE, LIST_SIDE, LIST_SIDE, LIST_SIDE), 6, this);
    layout->addWidget(list_, 1);
    // The columns are sized again whenever the screen is.
    screen_kit::follow_scale(list_, [this](const ScreenScale &) { _fit_columns(); });

    QPushButton *back = make_back_button(screen_ids::HOME);
    screen_kit::set_min_height(back, 56, true);
    layout->addWidget(back);
}

void RankingPage::_fit_columns() {
    if (!columns_) {
        return;
    }
    const ScreenScale scale = screen_kit::scale_of(this);
    const int screen_width = width() > 0 ? width() : scale.px(ScreenScale::BASE.width());
    const int room = screen_width - 2 * (scale.px(SCREEN_SIDE) + scale.px(LIST_SIDE) + scale.px(CARD_SIDE)) -
                     2 * CARD_BORDER_PX - SCROLL_BAR_PX;
    columns_->fit(scale, room);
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
    columns_->clear();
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
    columns_->clear();
    if (!view.empty_board.isEmpty()) {
        list_->add(cell(QStringLiteral("empty_board"), view.empty_board, GlobalTheme::COLOR_MUTED, 18, false,
                        list_->list(), Qt::AlignCenter, true));
        return;
    }
    // The columns are sized for everything they will hold before the first
    // row is made, so rows made on later turns line up with the first.
    for (const LeaderboardRow &row : view.rows) {
        columns_->take(row);
    }
    if (view.own_rank_follows) {
        columns_->take(view.own_rank);
    }
    const int rows = int(view.rows.size());
    const int own_at = view.own_rank_follows ? rows + 1 : -1;
    // The header and the rows, then the separator's two lines and the
    // own-rank row.
    const int count = rows + 1 + (view.own_rank_follows ? 3 : 0);
    auto made = std::make_shared<PoolView>(view);
    list_->fill(count, [this, made, rows, own_at](int index) -> QWidget * {
        if (index == 0) {
            QWidget *header = _make_column_header();
            _fit_columns();
            return header;
        }
        if (index <= rows) {
            return _make_row(made->rows.at(std::size_t(index - 1)));
        }
        if (index == own_at) {
            return cell(QStringLiteral("separator_dots"), context_.translations.t(TEXTS, QStringLiteral("separator_dots")),
                        GlobalTheme::COLOR_MUTED, 16, false, list_->list());
        }
        if (index == own_at + 1) {
            return cell(QStringLiteral("separator_text"), context_.translations.t(TEXTS, QStringLiteral("your_position")),
                        GlobalTheme::COLOR_LINK_BLUE, 16, true, list_->list());
        }
        return _make_row(made->own_rank);
    });
}

QWidget *RankingPage::_make_column_header() {
    auto *bar = new CardRow(QStringLiteral("column_header"),
                            {GlobalTheme::COLOR_RANK_HEADER_BAR, GlobalTheme::COLOR_RANK_HEADER_BAR}, list_->list());
    bar->set_padding({CARD_SIDE, 6, CARD_SIDE, 6});
    bar->set_spacing(ROW_SPACING);
    // The header's words may go onto two lines on a narrow phone.
    const auto heading = [&](Columns::Column *column, const char *name, const QColor &colour, int stretch) {
        const QString text = context_.translations.t(TEXTS, QString::fromLatin1(name));
        const int index = bar->add_column(stretch);
        bar->add_text(index, QString::fromLatin1(name), text, line_look(colour, 14, true, Qt::AlignCenter, true));
        if (column) {
            column->texts.push_back({text, 14, true, true});
            column->boxes.append({bar, index});
        }
    };
    heading(&columns_->rank, "header_rank", GlobalTheme::COLOR_GOLD, 0);
    heading(nullptr, "header_player", GlobalTheme::COLOR_LAVENDER, 1);
    heading(&columns_->score, "header_score", GlobalTheme::COLOR_SCORE_CYAN, 0);
    heading(&columns_->prize, "header_prize", GlobalTheme::COLOR_GOLD, 0);
    return bar;
}

QWidget *RankingPage::_make_row(const LeaderboardRow &row) {
    auto *card = new CardRow(row.own_rank_row ? QStringLiteral("own_rank_row") : QStringLiteral("leaderboard_row"),
                             {row.fill(), row.own ? row.border() : row.fill(), 2}, list_->list());
    card->set_padding({CARD_SIDE, 8, CARD_SIDE, 8});
    card->set_spacing(ROW_SPACING);
    card->setProperty("own", row.own);

    const int rank = card->add_column();
    card->add_text(rank, QStringLiteral("row_rank"), row.rank_text,
                   line_look(GlobalTheme::COLOR_TEXT_WHITE, row.medal ? 26 : 16, true));
    Columns::place(columns_->rank, card, rank);

    const int name = card->add_column(1);
    const QString name_text = breakable(row.name);
    card->add_text(name, QStringLiteral("row_name"), name_text,
                   line_look(row.name_colour(), 15, true, Qt::AlignLeft | Qt::AlignVCenter, true));
    card->add_text(name, QStringLiteral("row_stats"), row.stats,
                   line_look(GlobalTheme::COLOR_MUTED, 14, false, Qt::AlignLeft | Qt::AlignVCenter, true));

    const int score = card->add_column();
    card->add_text(score, QStringLiteral("row_score"), row.score_text,
                   line_look(GlobalTheme::COLOR_STATUS_GREEN, 16, true));
    Columns::place(columns_->score, card, score);
    columns_->place_name(card, name, name_text, screen_kit::scale_of(this));

    const int prize = card->add_column();
    card->add_text(prize, QStringLiteral("row_prize"), row.prize_text,
                   line_look(row.own_rank_row ? GlobalTheme::COLOR_MUTED : GlobalTheme::COLOR_GOLD, 15, true));
    card->add_text(prize, QStringLiteral("row_pct"), row.pct_text,
                   line_look(GlobalTheme::COLOR_TEXT_LIGHT, 14, false, Qt::AlignCenter, true));
    Columns::place(columns_->prize, card, prize);
    return card;
}
