/*
 * Gives the screens their shared base: scale, navigation, sign-out, error dialog and backdrop. The
 * constructor names the widget after its id and takes the host window's scale before a derived
 * constructor makes its controls; later resize events go through the same scale check. Switches go
 * to the session by screen name, either at once or through the event queue.
 */
#include "screen/screen_base.h"

#include "core/app_context.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/screen_host.h"
#include "services/tovi_notices.h"
#include "widgets/global_theme.h"
#include "widgets/page_animator.h"
#include "widgets/screen_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {
// Every screen's error dialog has this title, in every language.
constexpr LocalText TEXTS[] = {
    {u"error_title", u"Error", u"", u"", u""},
};
}  // namespace

ScreenBase::ScreenBase(AppContext &context, ScreenId id, QWidget *parent) : QWidget(parent), context_(context) {
    setObjectName(id.name());
    // Built for the window, the screen has the window's scale before it
    // makes a single control: each control then takes its fonts and sizes
    // once, at the scale it is shown at, instead of at the design size
    // first (a font loaded and every text laid out for nothing).
    if (const ScreenHost *host = context_.session.screen_host()) {
        const QSize window_size = host->screen_size();
        // With no host, or a size whose width or height is zero or less, the scale waits for a
        // later resize event or an explicit call.
        if (!window_size.isEmpty()) {
            take_scale_for(window_size);
        }
    }
}

void ScreenBase::go_to(ScreenId id) { context_.session.safe_change_scene(id.name()); }

void ScreenBase::go_to_later(ScreenId id) {
    // The id is captured by value, since the caller's copy is gone when the queued call runs.
    QMetaObject::invokeMethod(
        this, [this, id] { context_.session.safe_change_scene(id.name()); }, Qt::QueuedConnection);
}

bool ScreenBase::require_sign_in() {
    if (context_.session.is_user_logged_in()) {
        return true;
    }
    // The switch is only queued here, so the calling screen goes on running: it must check the
    // result and stop by itself.
    go_to_later(screen_ids::LOGIN);
    return false;
}

void ScreenBase::sign_out() {
    GlobalSession &session = context_.session;
    // Captures the session and not `this`, so the callback can still run after the screen is
    // deleted. The session is cleared before the switch, so the login screen is not asked for
    // while the player still counts as signed in.
    const auto finish = [&session] {
        session.clear_session();
        session.safe_change_scene(screen_ids::LOGIN.name());
    };
    if (context_.notices) {
        context_.notices->forget_push(finish);
    } else {
        finish();
    }
}

QPushButton *ScreenBase::make_back_button(ScreenId target) {
    QPushButton *button = screen_kit::action_button(
        QStringLiteral("back_button"), context_.translations.t(QStringLiteral("back"), QStringLiteral("BACK")), this);
    connect(button, &QPushButton::clicked, this, [this, target] { go_to(target); });
    return button;
}

void ScreenBase::show_error(const QString &text) {
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("error_dialog");
    spec.title = context_.translations.t(TEXTS, QStringLiteral("error_title"));
    spec.text = text;
    screen_kit::open_dialog(this, spec);
}

void ScreenBase::enter(double seconds) { PageAnimator::fade_scale_in(this, seconds); }

void ScreenBase::paint_violet_backdrop(QPainter &painter, const QRect &rect) {
    // The gradient's ends come from `rect`: pass the whole area, as a smaller part would get the
    // full colour range squeezed into it.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, GlobalTheme::COLOR_BACKDROP_TOP);
    gradient.setColorAt(1.0, GlobalTheme::COLOR_BACKDROP_BOTTOM);
    painter.fillRect(rect, gradient);
}

void ScreenBase::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    take_scale_for(size());
}

void ScreenBase::take_scale_for(const QSize &window_size) {
    const ScreenScale scale = ScreenScale::for_window(window_size);
    // The stored factor starts at 0.0, so the first positive factor is applied; a resize that
    // leaves the factor unchanged skips the walk over the controls.
    if (scale.factor() != applied_scale_) {
        applied_scale_ = scale.factor();
        screen_kit::apply_scale(this, scale);
    }
}

void ScreenBase::paintEvent(QPaintEvent *event) {
    if (backdrop_ == Backdrop::Violet) {
        QPainter painter(this);
        paint_violet_backdrop(painter, rect());
        return;
    }
    QWidget::paintEvent(event);
}
