#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

// The orange notice that slides down over the top of the window, stays a
// while, slides back up and removes itself. Several may be up at once, each
// on its own clock.
class FloatingNotification : public QWidget {
    Q_OBJECT
public:
    // In dp (see ScreenScale).
    static constexpr int PANEL_HEIGHT = 160;  // design pixels of the sizing rule
    static constexpr int START_OFFSET = 200;  // above the top edge, design pixels
    static constexpr int SLIDE_MS = 300;
    static constexpr int STAY_MS = 4000;

    // Spans the full width of `overlay`, which owns it.
    FloatingNotification(const QString &title, const QString &body, QWidget *overlay);

    // Slides in; the stay and the slide out follow on their own.
    void appear();
    // The end of the stay: slides out, then deletes itself. Tests call it
    // instead of waiting.
    void leave();

    QLabel *title_label() const { return title_; }
    QLabel *body_label() const { return body_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit_width();
    int start_offset() const;

    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
    QPropertyAnimation *slide_ = nullptr;
    bool leaving_ = false;
};
