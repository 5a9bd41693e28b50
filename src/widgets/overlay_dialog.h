#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A dialog drawn inside its screen rather than in a window of its own (on a
// phone a separate window covers the app or is lost behind it): it dims the
// whole screen, takes every tap, and holds a violet panel in the middle
// with a title, a close control and a column of content that scrolls when
// the screen is short. Whatever the dialog owns (its timers, its requests)
// is its child and goes with it: closing deletes it.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_PANEL_WIDTH = 320;  // window pixels, where the room allows
    static constexpr int MAX_PANEL_WIDTH = 520;  // design pixels

    OverlayDialog(const QString &name, const QString &title, QWidget *host);

    QVBoxLayout *content() const { return content_; }
    QLabel *title_label() const { return title_; }
    QPushButton *close_button() const { return close_button_; }
    QFrame *panel() const { return panel_; }

    // Shows the dialog over its screen.
    void open();
    // Fits the panel to its content again (after a text changed).
    void refit() {
        if (isVisible())
            place();
    }
    // Removes the dialog (and everything it owns); `closed` tells the screen.
    void close_dialog();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();

    QFrame *panel_ = nullptr;
    QLabel *title_ = nullptr;
    QPushButton *close_button_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *content_ = nullptr;
    bool closing_ = false;
};
