#include "screen/start_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/log_redaction.h"
#include "core/service_request.h"
#include "widgets/cached_face_button.h"
#include "widgets/floating_signs.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"
#include "widgets/tinted_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

constexpr int SIGN_COUNT = 25;
constexpr double FADE_SECONDS = 0.5;
constexpr int BUTTON_HEIGHT = 84;

// The menu's texts sit over the moving decoration and are painted again
// wherever it moves behind them: from pictures of their glyphs, kept.
QLabel *menu_label(const QString &name, const screen_kit::TextLook &look, QWidget *parent) {
    auto *label = new TintedLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    if (look.alignment) {
        label->setAlignment(look.alignment);
    }
    label->setWordWrap(look.wrap);
    const screen_kit::TextLook kept = look;
    screen_kit::follow_scale(label, [label, kept](const ScreenScale &scale) {
        label->setFont(screen_kit::pixel_font(scale.font_px(kept.pixels), kept.bold));
    });
    if (look.colour.isValid()) {
        screen_kit::set_text_colour(label, look.colour);
    }
    return label;
}

QLabel *centred_label(const QString &name, int pixels, bool bold, const QColor &colour, QWidget *parent) {
    return menu_label(name, {pixels, bold, colour, Qt::AlignCenter, true}, parent);
}

QPushButton *menu_button(const QString &name, QWidget *parent) {
    return screen_kit::themed_button(name, QString(), {30, BUTTON_HEIGHT, 0, true, false, true, true}, parent);
}

// The language picker: never narrower than its longest language name, at
// the font it has now, in the room its style leaves beside the arrow, and
// with an arrow drawn where the list opens. The combo box's own measure
// of its entries comes from the style's outer size, a pixel or two short
// of the room its style sheet gives the text, and it is taken again for
// each font; the names are measured once per font here instead.
class LanguagePicker : public QComboBox {
public:
    explicit LanguagePicker(QWidget *parent) : QComboBox(parent) {}

    QSize sizeHint() const override { return wide_enough(text_room()); }
    QSize minimumSizeHint() const override { return wide_enough(text_room()); }

    // Opened: the list, made now if it was not before, in the picker's
    // font (a list is a window of its own and inherits no font).
    void showPopup() override {
        QWidget *list = view()->window();
        if (list->font() != font()) {
            list->setFont(font());
            view()->doItemsLayout();
        }
        QComboBox::showPopup();
    }

protected:
    void changeEvent(QEvent *event) override {
        const bool look = event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                          event->type() == QEvent::PaletteChange;
        if (look) {
            names_width_ = -1;
            face_ = QPixmap();
        }
        // A QComboBox makes its list (a view in a window of its own) to
        // give it a new font or style, and the screen's scale gives the
        // picker its font before anyone opens it; until the list is made,
        // showPopup makes it with the font of the moment.
        if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
            !findChild<QAbstractItemView *>()) {
            QWidget::changeEvent(event);
            return;
        }
        QComboBox::changeEvent(event);
    }

    // From a picture of the box made once per look: the screen's
    // decoration moves behind the picker many times a second.
    void paintEvent(QPaintEvent *event) override {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const FaceKey key{size(), devicePixelRatioF(), option.state, option.currentText};
        if (face_.isNull() || !(key == face_key_)) {
            face_key_ = key;
            face_ = draw_face(option);
        }
        QPainter painter(this);
        kept_picture::draw(painter, event->region(), face_);
    }

private:
    struct FaceKey {
        QSize size;
        qreal ratio = 1;
        QStyle::State state;
        QString text;
        bool operator==(const FaceKey &) const = default;
    };

    // What QComboBox paints (box, then the current name), and a chevron
    // the size of the text's lower-case letters where the list opens.
    QPixmap draw_face(QStyleOptionComboBox option) const {
        QPixmap face(size() * devicePixelRatioF());
        face.setDevicePixelRatio(devicePixelRatioF());
        face.fill(Qt::transparent);
        QPainter painter(&face);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.setBackground(palette().brush(backgroundRole()));
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
        const QRectF arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        const qreal half = std::max(3.0, fontMetrics().xHeight() * 0.55);
        const QPointF centre = arrow.center() + QPointF(0, half / 4);
        QPainterPath chevron;
        chevron.moveTo(centre + QPointF(-half, -half / 2));
        chevron.lineTo(centre + QPointF(0, half / 2));
        chevron.lineTo(centre + QPointF(half, -half / 2));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(GlobalTheme::COLOR_TEXT_WHITE, std::max(1.5, half / 3), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
        return face;
    }

    // The room a name and an icon take, with the style's box around it: a
    // combo box's own measure that leaves its entries' widths out.
    QSize text_room() const {
        QSize room(0, std::max(std::max(qCeil(QFontMetricsF(fontMetrics()).height()), 14) + 2,
                               iconSize().height() + 2));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, room, this);
    }

    QSize wide_enough(QSize hint) const {
        if (names_width_ < 0) {
            QStyleOptionComboBox option;
            initStyleOption(&option);
            option.rect = QRect(0, 0, 1000, std::max(hint.height(), 1));
            const QRect field =
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
            int widest = 0;
            for (int i = 0; i < count(); ++i) {
                widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
            }
            names_width_ = widest + option.rect.width() - field.width();
        }
        hint.setWidth(std::max(hint.width(), names_width_));
        return hint;
    }

    mutable int names_width_ = -1;
    FaceKey face_key_;
    QPixmap face_;
};

}  // namespace

StartPage::StartPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    verify_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    GlobalSession &session = context_.session;
    if (session.is_user_logged_in() && !session.get_token().isEmpty()) {
        console::print(QStringLiteral("User is logged in"));
        console::print(QStringLiteral("Verifying token with server..."));
        _verify_token();
        return;
    }
    console::print(QStringLiteral("User not logged in, showing start page"));
    _setup_menu();
}

void StartPage::_setup_menu() {
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Vertical, GlobalTheme::COLOR_START_SKY_TOP,
                              GlobalTheme::COLOR_START_SKY_BOTTOM);
    QRandomGenerator random(QRandomGenerator::global()->generate());
    decoration_->set_sprites(FloatingSigns::money_signs(SIGN_COUNT, random));

    menu_ = new QWidget(this);
    menu_->setObjectName(QStringLiteral("start_menu"));
    auto *screen_layout = new QVBoxLayout(this);
    screen_layout->setContentsMargins(0, 0, 0, 0);
    screen_layout->addWidget(menu_);

    auto *column = new QVBoxLayout(menu_);
    screen_kit::set_margins(column, {64, 48, 64, 48}, 18);
    column->addStretch(3);

    // Its colour cycles through the hues with the decoration's frames.
    title_ = centred_label(QStringLiteral("title"), 64, true, QColor(), menu_);
    // Through the label's own tint: a palette change repaints its whole box.
    decoration_->attach_hue_cycle(static_cast<TintedLabel *>(title_)->tint_source());
    subtitle_ = centred_label(QStringLiteral("subtitle"), 28, false, GlobalTheme::COLOR_LAVENDER, menu_);
    prize_ = centred_label(QStringLiteral("cash_prize"), 34, true, GlobalTheme::COLOR_GOLD, menu_);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addSpacing(8);
    column->addWidget(prize_);
    column->addStretch(2);

    auto *language_row = new QHBoxLayout;
    screen_kit::set_margins(language_row, {}, 16);
    language_label_ = menu_label(QStringLiteral("language_label"), {26, true, GlobalTheme::COLOR_TEXT_WHITE}, menu_);
    language_picker_ = new LanguagePicker(menu_);
    language_picker_->setObjectName(QStringLiteral("language_picker"));
    screen_kit::set_font(language_picker_, 26);
    screen_kit::set_min_height(language_picker_, 60, true);
    language_picker_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    language_picker_->setStyleSheet(
        QStringLiteral("QComboBox { %1 color: white; padding: 4px 16px; }"
                       " QComboBox::drop-down { border: none; width: 36px; }"
                       " QComboBox QAbstractItemView { background: %2; color: white;"
                       " selection-background-color: %3; }")
            .arg(GlobalTheme::style_declarations(GlobalTheme::create_input_style()),
                 GlobalTheme::css_color(GlobalTheme::COLOR_PICKER_LIST),
                 GlobalTheme::css_color(GlobalTheme::COLOR_PICKER_SELECTION)));
    for (const auto &entry : GlobalTranslations::LANGUAGES) {
        language_picker_->addItem(entry.display_name.toString(), entry.code.toString());
    }
    language_picker_->setCurrentIndex(context_.translations.language_index());
    language_row->addStretch(1);
    language_row->addWidget(language_label_);
    language_row->addWidget(language_picker_, 2);
    language_row->addStretch(1);
    column->addLayout(language_row);
    column->addSpacing(20);

    start_button_ = menu_button(QStringLiteral("start_button"), menu_);
    settings_button_ = menu_button(QStringLiteral("settings_button"), menu_);
    exit_button_ = menu_button(QStringLiteral("exit_button"), menu_);
    column->addWidget(start_button_);
    column->addWidget(settings_button_);
    column->addWidget(exit_button_);
    // One style sheet for the three, on the menu, instead of one each.
    GlobalTheme::apply_button_style_under(menu_, {start_button_, settings_button_, exit_button_});
    column->addStretch(3);

    _apply_texts();

    connect(language_picker_, &QComboBox::currentIndexChanged, this, &StartPage::_on_language_chosen);
    connect(start_button_, &QPushButton::clicked, this, &StartPage::_on_start_pressed);
    connect(settings_button_, &QPushButton::clicked, this,
            [this] { go_to_later(screen_ids::SETTINGS); });
    connect(exit_button_, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });

    enter(FADE_SECONDS);
}

void StartPage::_apply_texts() {
    const GlobalTranslations &tr = context_.translations;
    title_->setText(tr.t(QStringLiteral("title")));
    subtitle_->setText(tr.t(QStringLiteral("subtitle")));
    prize_->setText(tr.t(QStringLiteral("cash_prize")));
    language_label_->setText(tr.t(QStringLiteral("language")));
    screen_kit::set_caption(start_button_, tr.t(QStringLiteral("start_game")));
    screen_kit::set_caption(settings_button_, tr.t(QStringLiteral("settings")));
    screen_kit::set_caption(exit_button_, tr.t(QStringLiteral("exit")));
}

void StartPage::_on_language_chosen(int index) {
    const QString code = language_picker_->itemData(index).toString();
    if (code.isEmpty()) {
        return;
    }
    context_.translations.set_language(code);
    _apply_texts();
}

bool StartPage::is_verifying() const { return verify_->busy(); }

void StartPage::_on_start_pressed() {
    if (is_verifying()) {
        return;  // one check at a time; its reply decides the next screen
    }
    const GlobalSession &session = context_.session;
    if (session.is_user_logged_in() && !session.get_token().isEmpty()) {
        console::print(QStringLiteral("User has token, verifying..."));
        _verify_token();
        return;
    }
    console::print(QStringLiteral("No valid token, going to login page"));
    go_to_later(screen_ids::LOGIN);
}

void StartPage::_verify_token() {
    const bool sent = verify_->get(QStringLiteral("/auth/verify"), [this](const ServiceReply &reply) {
        if (reply.sent) {
            _on_verify_completed(reply);
        }
    });
    if (!sent) {
        _reject_session(QStringLiteral("Failed to send verification request"));
    }
}

void StartPage::_on_verify_completed(const ServiceReply &reply) {
    console::print(QStringLiteral("Verification response code: ") + QString::number(reply.status));
    // Neither the token nor the player's e-mail or phone goes into the log.
    console::print(QStringLiteral("Verification response body: ") +
                   redact_for_log(reply.body, context_.session.get_token()));

    // A body that is JSON but not an object (an array, say) did parse: it is
    // a refusal like any other reply without "success" true.
    if (reply.json == ServiceReply::Json::None) {
        _reject_session(QStringLiteral("Failed to parse verification response"));
        return;
    }
    if (reply.ok() && reply.says_success()) {
        console::print(QStringLiteral("Token valid, navigating to home page"));
        go_to_later(screen_ids::HOME);
        return;
    }
    _reject_session(QStringLiteral("Token invalid/expired, navigating to login page"));
}

void StartPage::_reject_session(const QString &reason) {
    console::print(reason);
    context_.session.clear_session();
    go_to_later(screen_ids::LOGIN);
}
