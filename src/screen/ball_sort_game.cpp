#include "screen/ball_sort_game.h"

#include "ballsort/ball_sort_result.h"
#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "widgets/global_theme.h"
#include "platform/tone_output.h"
#include "widgets/screen_kit.h"
#include "widgets/ball_sort_result_dialog.h"
#include "widgets/space_backdrop.h"
#include "widgets/tube_view.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The game screen reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"level", u"Level {level}", u"", u"", u""},
    {u"time", u"Time: {seconds} s", u"", u"", u""},
    {u"back", u"← BACK", u"", u"", u""},
    {u"ok", u"OK", u"", u"", u""},
    {u"undo", u"UNDO", u"", u"", u""},
    {u"quit", u"QUIT", u"", u"", u""},
    {u"selected", u"Selected! Now choose destination tube", u"", u"", u""},
    {u"tube_empty", u"This tube is empty!", u"", u"", u""},
    {u"selection_cancelled", u"Selection cancelled", u"", u"", u""},
    {u"continue_playing", u"Continue playing!", u"", u"", u""},
    {u"quitting", u"Quitting...", u"", u"", u""},
    {u"quit_accepted", u"Game quit. Counted as the slowest time.", u"", u"", u""},
    {u"quit_failed", u"Failed to submit quit. Please try again.", u"", u"", u""},
    {u"submitting", u"Submitting score...", u"", u"", u""},
    {u"refunded", u"No opponent was found in time: your stake is refunded.", u"", u"", u""},
    {u"back_title", u"Leave game", u"", u"", u""},
    {u"back_text", u"Submit your current score before going back?", u"", u"", u""},
    {u"back_submit", u"Submit & Go Back", u"", u"", u""},
    {u"back_cancel", u"Cancel", u"", u"", u""},
    {u"quit_title", u"Quit game", u"", u"", u""},
    {u"quit_text", u"Quit this game? It is counted as the slowest time.", u"", u"", u""},
    {u"quit_confirm", u"Quit", u"", u"", u""},
    {u"quit_cancel", u"Keep playing", u"", u"", u""},
};
const QString SECONDS_MARK = QStringLiteral("{seconds}");
constexpr int STATUS_HEIGHT = 124;
// How often the clock looks again while it stands still.
constexpr int IDLE_CHECK_MS = 100;
constexpr int BUTTON_SPACING = 36;

#ifdef Q_OS_ANDROID
constexpr bool PHONE = true;
#else
constexpr bool PHONE = false;
#endif

QPushButton *game_button(const QString &caption, const QString &name, QWidget *parent) {
    QPushButton *button = screen_kit::themed_button(name, caption, {24, 64, 150, false, true}, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The game's two questions: kept for the whole game and opened again each
// time; Cancel (or Keep playing) is what Enter and Escape choose.
QMessageBox *confirmation(QWidget *parent, const QString &name, const QString &title, const QString &text,
                          const QString &yes, const QString &no, QList<QPushButton *> *buttons) {
    screen_kit::DialogSpec spec = screen_kit::game_question(name, text, yes, no);
    spec.title = title;
    spec.reusable = true;
    return screen_kit::make_dialog(parent, spec, buttons);
}
}  // namespace

BallSortGame::BallSortGame(AppContext &context, qint64 game_id, int level, qint64 play_price_id, bool matched,
                           QWidget *parent)
    : ScreenBase(context, SCREEN_ID, parent), play_price_id_(play_price_id), matched_(matched),
      time_template_(_text(QStringLiteral("time"))) {
    sprites_.set_marks(context_.config.colour_blind_marks());
    client_ = new BallSortClient(context_.config, context_.session, context_.translations, game_id, level, this);

    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    clock_ = [monotonic] { return double(monotonic->nsecsElapsed()) / 1.0e9; };

    console::print(QStringLiteral("[BALL_SORT] Game initialized with game_id=") + QString::number(game_id) +
                   QStringLiteral(", level=") + QString::number(level) + QStringLiteral(", play_price_id=") +
                   QString::number(play_price_id_));

    _build();
    _build_dialogs();

    connect(client_, &BallSortClient::view_changed, this, &BallSortGame::_on_view_changed);
    connect(client_, &BallSortClient::status_changed, status_label_, &QLabel::setText);
    connect(client_, &BallSortClient::undo_enabled_changed, undo_button_, &QPushButton::setEnabled);
    connect(client_, &BallSortClient::level_changed, this, [this](int n) { level_label_->setText(_level_text(n)); });
    connect(client_, &BallSortClient::board_loaded, this, &BallSortGame::_on_board_loaded);
    connect(client_, &BallSortClient::finished_on_load, this, &BallSortGame::_on_finished_on_load);
    connect(client_, &BallSortClient::game_finished, this, &BallSortGame::_on_game_finished);
    connect(client_, &BallSortClient::game_refunded, this, [this] {
        client_->set_status(_text(QStringLiteral("refunded")));
        _show_ok_button();
    });
    connect(client_, &BallSortClient::quit_answered, this, &BallSortGame::_on_quit_answered);
    connect(client_, &BallSortClient::undo_started, this, &BallSortGame::_clear_selection);
    connect(client_, &BallSortClient::select_sound_due, this, &BallSortGame::play_select_sound);
    connect(client_, &BallSortClient::match_sound_due, this, &BallSortGame::play_match_sound);
    connect(client_, &BallSortClient::victory_sound_due, this, &BallSortGame::play_victory_sound);

    undo_button_->setEnabled(client_->undo_enabled());
    level_label_->setText(_level_text(level));

    client_->initialize_puzzle();
    timer_start_ = now();
    clock_timer_.setSingleShot(true);
    clock_timer_.setTimerType(Qt::PreciseTimer);
    connect(&clock_timer_, &QTimer::timeout, this, &BallSortGame::tick);
    tick();
    enter();
}

QString BallSortGame::_text(const QString &key) const { return context_.translations.t(TEXTS, key); }

// Read once: the clock asks for it every frame.
QString BallSortGame::_time_text(double seconds) const {
    return QString(time_template_).replace(SECONDS_MARK, QString::number(seconds, 'f', 1));
}

QString BallSortGame::_level_text(int level) const {
    return context_.translations.t(TEXTS, QStringLiteral("level"), {{QStringLiteral("level"), QString::number(level)}});
}

BallSortGame::~BallSortGame() {
    // Nothing the client says from here on concerns a screen being taken
    // down; closing it stops play and drops what was still queued.
    client_->disconnect(this);
    clock_timer_.stop();
    client_->close();
}

void BallSortGame::_build() {
    backdrop_ = new SpaceBackdrop(PHONE, this);
    backdrop_->lower();

    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {16, 20, 16, 28}, 16);

    top_bar_ = new QWidget(this);
    top_bar_->setObjectName(QStringLiteral("top_bar"));
    auto *bar = new QHBoxLayout(top_bar_);
    bar->setContentsMargins(0, 0, 0, 0);
    back_button_ = screen_kit::themed_button(QStringLiteral("back_button"), _text(QStringLiteral("back")),
                                             {20, 56, 0, false, true}, top_bar_);
    back_button_->setFocusPolicy(Qt::NoFocus);
    connect(back_button_, &QPushButton::clicked, this, &BallSortGame::_on_back_pressed);
    bar->addWidget(back_button_);
    bar->addStretch(1);
    level_label_ =
        screen_kit::text_label(QStringLiteral("level_label"), {24, true, GlobalTheme::COLOR_TEXT_WHITE}, top_bar_);
    bar->addWidget(level_label_);
    bar->addStretch(1);
    timer_label_ = screen_kit::text_label(QStringLiteral("timer_label"),
                                          {20, true, GlobalTheme::COLOR_CYAN, Qt::AlignRight | Qt::AlignVCenter},
                                          top_bar_, _time_text(0.0));
    screen_kit::follow_scale(timer_label_, [this](const ScreenScale &) { _fit_timer_label(); });
    bar->addWidget(timer_label_);
    layout->addWidget(top_bar_);

    main_area_ = new QWidget(this);
    main_area_->setObjectName(QStringLiteral("main_area"));
    auto *main = new QVBoxLayout(main_area_);
    screen_kit::set_margins(main, {}, 20);
    main->addStretch(1);

    // A plain grid, never a scroll area: the whole board is always in view.
    tubes_area_ = new QWidget(main_area_);
    tubes_area_->setObjectName(QStringLiteral("tubes_area"));
    tubes_grid_ = new QGridLayout(tubes_area_);
    tubes_grid_->setContentsMargins(0, 0, 0, 0);
    tubes_grid_->setSizeConstraint(QLayout::SetFixedSize);
    main->addWidget(tubes_area_, 0, Qt::AlignHCenter);

    status_label_ = screen_kit::text_label(QStringLiteral("status_label"),
                                           {24, false, GlobalTheme::COLOR_TEXT_LIGHT, Qt::AlignCenter, true}, main_area_);
    // A fixed height: a status of three lines must not move the tubes.
    screen_kit::set_fixed_height(status_label_, STATUS_HEIGHT);
    main->addWidget(status_label_);
    main->addStretch(1);

    // The buttons sit in a bar of their own: a themed button's shadow
    // repaints its whole parent when it follows a press, and that parent
    // must not be the one holding the tubes.
    button_bar_ = new QWidget(main_area_);
    button_bar_->setObjectName(QStringLiteral("button_bar"));
    auto *buttons = new QHBoxLayout(button_bar_);
    // Wider than two shadows: a button whose shadow reaches into its
    // neighbour's makes the neighbour paint (and blur) again with it.
    screen_kit::set_margins(buttons, {0, 8, 0, 8}, BUTTON_SPACING);
    buttons->addStretch(1);
    ok_button_ = game_button(_text(QStringLiteral("ok")), QStringLiteral("ok_button"), button_bar_);
    ok_button_->hide();
    connect(ok_button_, &QPushButton::clicked, this,
            [this] { _leave_for(STAKE_SCREEN_ID); });
    buttons->addWidget(ok_button_);
    undo_button_ = game_button(_text(QStringLiteral("undo")), QStringLiteral("undo_button"), button_bar_);
    undo_button_->setEnabled(false);
    connect(undo_button_, &QPushButton::clicked, client_, &BallSortClient::_on_undo_pressed);
    buttons->addWidget(undo_button_);
    quit_button_ = game_button(_text(QStringLiteral("quit")), QStringLiteral("quit_button"), button_bar_);
    connect(quit_button_, &QPushButton::clicked, this, &BallSortGame::_on_quit_pressed);
    buttons->addWidget(quit_button_);
    buttons->addStretch(1);
    main->addWidget(button_bar_);

    layout->addWidget(main_area_, 1);
}

void BallSortGame::_build_dialogs() {
    QList<QPushButton *> back_buttons;
    back_dialog_ = confirmation(this, QStringLiteral("back_dialog"), _text(QStringLiteral("back_title")),
                                _text(QStringLiteral("back_text")), _text(QStringLiteral("back_submit")),
                                _text(QStringLiteral("back_cancel")), &back_buttons);
    QPushButton *submit = back_buttons.value(0);
    connect(back_dialog_, &QMessageBox::buttonClicked, this, [this, submit](QAbstractButton *button) {
        if (button != submit || leaving_ || submitting_back_) {
            return;
        }
        submitting_back_ = true;
        _clear_selection();
        client_->set_status(_text(QStringLiteral("submitting")));
        client_->quit(BallSortClient::QuitKind::SubmitAndLeave);
    });

    QList<QPushButton *> quit_buttons;
    quit_dialog_ = confirmation(this, QStringLiteral("quit_dialog"), _text(QStringLiteral("quit_title")),
                                _text(QStringLiteral("quit_text")), _text(QStringLiteral("quit_confirm")),
                                _text(QStringLiteral("quit_cancel")), &quit_buttons);
    QPushButton *confirm = quit_buttons.value(0);
    connect(quit_dialog_, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button == confirm) {
            _on_quit_confirmed();
        } else if (!leaving_ && !client_->is_completed() && !client_->game_terminated()) {
            client_->set_status(_text(QStringLiteral("continue_playing")));
        }
    });

    result_dialog_ = new BallSortResultDialog(context_.translations, this);
    connect(result_dialog_, &BallSortResultDialog::continue_pressed, this,
            [this] { _leave_for(STAKE_SCREEN_ID); });
}

double BallSortGame::now() const { return clock_(); }

void BallSortGame::set_clock(Clock clock) {
    const std::optional<double> shown = timer_start_ ? std::optional<double>(now() - *timer_start_) : std::nullopt;
    clock_ = std::move(clock);
    if (shown) {
        timer_start_ = now() - *shown;
    }
}

void BallSortGame::tick() {
    if (client_->game_terminated() || !timer_start_ || client_->is_completed()) {
        // Nothing runs; a quit the service turns down lets the clock go on.
        clock_timer_.start(IDLE_CHECK_MS);
        return;
    }
    const double shown = now() - *timer_start_;
    _show_time(shown);
    // The figure is rounded to a tenth: the next one shows as the time
    // passes the next half tenth, a millisecond after it to be sure.
    const double next = (std::floor(shown * 10.0 + 0.5) + 0.5) / 10.0;
    clock_timer_.start(std::clamp(int(std::ceil((next - shown) * 1000.0)) + 1, 1, IDLE_CHECK_MS));
}

void BallSortGame::_show_time(double seconds) {
    const QString text = _time_text(seconds);
    if (timer_label_->text() != text) {
        timer_label_->setText(text);
        if (text.size() > timer_fitted_length_) {
            _fit_timer_label();
        }
    }
}

// Wide enough for a long game, so the bar does not shift as digits come,
// and of a fixed size: the figure changes ten times a second, and a label
// whose size may change has the bar laid out again at every new text.
void BallSortGame::_fit_timer_label() {
    // Measured as a free label: a label's size hint takes in its minimum
    // and maximum, and the size held since the last fit would come back.
    timer_label_->setMinimumSize(0, 0);
    timer_label_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize natural = timer_label_->QLabel::sizeHint();
    const int widest = timer_label_->fontMetrics().horizontalAdvance(_time_text(1888.8));
    // As high as the bar, as the bar's layout made it: the figure is
    // centred on the same line.
    const int bar = std::max(natural.height(), top_bar_->layout()->sizeHint().height());
    timer_label_->setFixedSize(std::max(widest, natural.width()), bar);
    timer_fitted_length_ = int(timer_label_->text().size());
}

void BallSortGame::_on_board_loaded(double elapsed) {
    // The service has been timing this game already; the clock goes on from
    // its count, not from zero.
    timer_start_ = now() - elapsed;
    tick();
}

void BallSortGame::_on_view_changed(const ViewChange &change) {
    const BallSortBoard &board = client_->board();
    if (change.whole || tube_views_.size() != board.tube_count()) {
        _redraw_all();
        return;
    }
    for (const int index : change.changed_tubes) {
        if (index >= 0 && index < tube_views_.size()) {
            tube_views_.at(index)->set_tube(board.tubes().at(index), board.capacity());
        }
    }
}

void BallSortGame::_redraw_all() {
    for (TubeView *view : std::as_const(tube_views_)) {
        tubes_grid_->removeWidget(view);
        view->hide();
        // Later: the tap that led here may still be on its way out of it.
        view->deleteLater();
    }
    tube_views_.clear();

    const BallSortBoard &board = client_->board();
    for (int i = 0; i < board.tube_count(); ++i) {
        auto *view = new TubeView(i, sprites_, context_.translations, tubes_area_);
        view->set_tube(board.tubes().at(i), board.capacity());
        connect(view, &TubeView::tapped, this, &BallSortGame::_on_tube_tapped);
        tubes_grid_->addWidget(view, i / GRID_COLUMNS, i % GRID_COLUMNS);
        tube_views_.append(view);
    }
    _fit_tubes();
    if (selected_tube_ >= 0) {
        if (board.is_tube_empty(selected_tube_)) {
            selected_tube_ = -1;
        } else {
            tube_views_.at(selected_tube_)->set_highlighted(true);
        }
    }
}

void BallSortGame::_on_tube_tapped(int index) {
    if (client_->game_terminated() || client_->is_completed() || index < 0 || index >= tube_views_.size()) {
        return;
    }
    if (selected_tube_ < 0) {
        if (client_->board().is_tube_empty(index)) {
            client_->set_status(_text(QStringLiteral("tube_empty")));
            return;
        }
        selected_tube_ = index;
        tube_views_.at(index)->set_highlighted(true);
        client_->set_status(_text(QStringLiteral("selected")));
        return;
    }
    if (index == selected_tube_) {
        _clear_selection();
        client_->set_status(_text(QStringLiteral("selection_cancelled")));
        return;
    }
    const int from = selected_tube_;
    client_->move_ball(from, index);
    _clear_selection();
}

void BallSortGame::_clear_selection() {
    if (selected_tube_ >= 0 && selected_tube_ < tube_views_.size()) {
        tube_views_.at(selected_tube_)->set_highlighted(false);
    }
    selected_tube_ = -1;
}

void BallSortGame::_show_ok_button() {
    ok_button_->setText(_text(QStringLiteral("ok")));
    ok_button_->show();
}

void BallSortGame::_close_play_dialogs() {
    // Quitting, or submitting before going back, no longer applies to a
    // game whose end is known.
    quit_dialog_->close();
    if (!submitting_back_) {
        back_dialog_->close();
    }
}

void BallSortGame::_on_finished_on_load() {
    _close_play_dialogs();
    _clear_selection();
    quit_button_->hide();
    _show_ok_button();
}

void BallSortGame::_on_game_finished(const QJsonObject &reply) {
    _close_play_dialogs();
    _clear_selection();
    quit_button_->hide();
    // "waiting" wins over "completed": the outcome is not final until the
    // opponent's result is in.
    if (reply.value(QStringLiteral("waiting")).toBool(false)) {
        client_->set_status(
            BallSortResult::waiting_text(reply.value(QStringLiteral("game")).toObject(), context_.translations));
        _show_ok_button();
        return;
    }
    result_dialog_->set_result(BallSortResult::from_reply(reply, client_->level(), context_.translations));
    client_->set_status(QString());
    ok_button_->hide();
    result_dialog_->open_centred();
}

void BallSortGame::take_result_notice(const QJsonObject &notice) {
    const QJsonObject notice_data = notice.value(QStringLiteral("data")).toObject();
    client_->take_result_notice(notice_data.value(QStringLiteral("result")).toString());
}

void BallSortGame::_on_back_pressed() {
    if (leaving_ || submitting_back_) {
        return;
    }
    if (client_->is_completed()) {
        _leave_for(STAKE_SCREEN_ID);
        return;
    }
    back_dialog_->open();
}

void BallSortGame::_on_quit_pressed() {
    if (leaving_ || client_->is_completed() || client_->game_terminated()) {
        return;
    }
    quit_dialog_->open();
}

void BallSortGame::_on_quit_confirmed() {
    // The game may have ended while the dialog was open; its result stands.
    if (leaving_ || client_->is_completed() || client_->game_terminated()) {
        return;
    }
    _clear_selection();
    client_->set_status(_text(QStringLiteral("quitting")));
    quit_button_->hide();
    client_->quit(BallSortClient::QuitKind::Quit);
}

void BallSortGame::_on_quit_answered(BallSortClient::QuitKind kind, bool accepted) {
    if (kind == BallSortClient::QuitKind::SubmitAndLeave) {
        _leave_for(STAKE_SCREEN_ID);
        return;
    }
    if (accepted) {
        // Going back now leaves at once; a back dialog still asking would
        // send the service a second quit.
        _close_play_dialogs();
        client_->set_status(_text(QStringLiteral("quit_accepted")));
        _show_ok_button();
        return;
    }
    client_->set_status(_text(QStringLiteral("quit_failed")));
    quit_button_->show();
    ok_button_->hide();
}

void BallSortGame::_leave_for(ScreenId screen_id) {
    if (leaving_) {
        return;
    }
    leaving_ = true;
    client_->close();
    top_bar_->hide();
    main_area_->hide();
    tubes_area_->hide();
    back_button_->setEnabled(false);
    quit_button_->setEnabled(false);
    ok_button_->setEnabled(false);
    _clear_selection();
    _redraw_all();
    timer_start_.reset();
    client_->set_status(QString());
    timer_label_->setText(_time_text(0.0));
    level_label_->setText(_level_text(1));
    back_dialog_->close();
    quit_dialog_->close();
    // One frame, so the cleared screen is what shows while the next builds.
    go_to_later(screen_id);
}

void BallSortGame::play_select_sound() { context_.tones.play_game_tone(GameTone::Select, context_.config); }

void BallSortGame::play_match_sound() { context_.tones.play_game_tone(GameTone::Match, context_.config); }

void BallSortGame::play_victory_sound() { context_.tones.play_game_tone(GameTone::Victory, context_.config); }

void BallSortGame::resizeEvent(QResizeEvent *event) {
    ScreenBase::resizeEvent(event);
    backdrop_->setGeometry(rect());
    _fit_tubes();
}

void BallSortGame::_fit_tubes() {
    if (tube_views_.isEmpty()) {
        return;
    }
    // The whole board is always in view: the tubes are drawn as large as
    // the room between the bars allows, never larger than drawn at the
    // design size.
    const int count = int(tube_views_.size());
    const int columns = std::min(count, int(GRID_COLUMNS));
    const int rows = (count + columns - 1) / columns;
    const QSize tube = TubeView::view_size(tube_views_.first()->capacity());
    const double board_width = columns * tube.width() + (columns - 1) * GRID_SPACING_ACROSS;
    const double board_height = rows * tube.height() + (rows - 1) * GRID_SPACING_DOWN;
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, layout()->spacing());
    const int main_spacing = std::max(0, main_area_->layout()->spacing());
    const int room_across = width() - margins.left() - margins.right();
    const int room_down = height() - margins.top() - margins.bottom() - spacing - top_bar_->sizeHint().height() -
                          status_label_->minimumHeight() - button_bar_->sizeHint().height() - 3 * main_spacing;
    const double fit = std::min({1.0, room_across / board_width, std::max(0, room_down) / board_height});
    const int across = int(std::lround(GRID_SPACING_ACROSS * fit));
    const int down = int(std::lround(GRID_SPACING_DOWN * fit));
    if (tubes_grid_->horizontalSpacing() != across || tubes_grid_->verticalSpacing() != down) {
        tubes_grid_->setHorizontalSpacing(across);
        tubes_grid_->setVerticalSpacing(down);
    }
    for (TubeView *view : std::as_const(tube_views_)) {
        view->set_scale(fit);
    }
    // The tubes are in place at once: a tap or a picture right after a new
    // board finds them where they are drawn.
    tubes_grid_->activate();
}
