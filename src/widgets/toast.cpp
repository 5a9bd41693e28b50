/*
 * Puts a short text over the lower part of a host widget and takes it away again by a timer. A new
 * toast first clears the host's earlier ones, then sets its look, starts its timer and places
 * itself; the event filter on the host places it again after each resize.
 */
#include "widgets/toast.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QEvent>

namespace {
const QString TOAST_NAME = QStringLiteral("toast");
}  // namespace

Toast *Toast::show_text(QWidget *host, const QString &text, int ms) {
    if (!host) {
        return nullptr;
    }
    for (Toast *older : host->findChildren<Toast *>(TOAST_NAME, Qt::FindDirectChildrenOnly)) {
        // Hidden at once, as deleteLater only takes effect back in the event loop and both would
        // show until then.
        older->hide();
        older->deleteLater();
    }
    auto *toast = new Toast(host, text, ms);
    toast->show();
    toast->raise();
    return toast;
}

Toast::Toast(QWidget *host, const QString &text, int ms) : QLabel(host) {
    setObjectName(TOAST_NAME);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    setFont(screen_kit::pixel_font(20, true));
    setStyleSheet(QStringLiteral("#toast { background-color: %1; border: 2px solid %2; border-radius: 14px;"
                                 " color: white; padding: 10px 16px; }")
                      .arg(GlobalTheme::css_color(GlobalTheme::COLOR_DIALOG_BG),
                           GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    setText(text);
    host->installEventFilter(this);
    life_.setSingleShot(true);
    connect(&life_, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    life_.start(ms);
    // Last, since the size hint depends on the font, style and text set above.
    place();
}

void Toast::place() {
    const QWidget *host = parentWidget();
    const int width = std::max(0, host->width() - 2 * SIDE_MARGIN);
    const int wanted = std::min(width, sizeHint().width());
    const int height = heightForWidth(wanted) > 0 ? heightForWidth(wanted) : sizeHint().height();
    // In a 400 by 800 host, a 200 by 50 toast lands at x 100, y 654.
    setGeometry((host->width() - wanted) / 2, std::max(0, host->height() - BOTTOM_MARGIN - height), wanted, height);
}

bool Toast::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}
