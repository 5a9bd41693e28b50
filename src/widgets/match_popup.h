#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class GlobalTranslations;
class QFrame;
class QLabel;
class QPushButton;

// The four endings of a head-to-head match as the player sees them: the
// screen dimmed from edge to edge, and in its middle a panel with a large
// emoji, a title, a message (the crash adds a line under it) and one
// button. It is part of the screen it covers, above everything on it, and
// takes every tap that misses the panel. The panel keeps its drawn size
// where the window has room and grows to hold its texts where it has not.
class MatchPopup : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Win, Loss, Draw, Crash };

    // Design pixels of the 720x1280 window.
    static constexpr int PANEL_WIDTH = 300;
    static constexpr int PANEL_HEIGHT = 250;
    static constexpr int CRASH_PANEL_HEIGHT = 270;

    static constexpr QColor DIM = QColor(0, 0, 0, 179);        // black at 70 %
    static constexpr QColor CRASH_DIM = QColor(0, 0, 0, 191);  // black at 75 %
    static constexpr QColor PANEL_FILL = QColor(0x72, 0x09, 0xb7);
    static constexpr QColor PANEL_BORDER = QColor(0x00, 0xa8, 0xe8);
    static constexpr QColor CRASH_FILL = QColor(0x0a, 0x0e, 0x24);
    static constexpr QColor CRASH_BORDER = QColor(0xff, 0x44, 0x44);
    static constexpr QColor CRASH_TITLE = QColor(0xff, 0x44, 0x44);
    static constexpr QColor RESTORED_LINE = QColor(0x00, 0xff, 0x88);

    // What one popup says.
    struct Texts {
        QString emoji;
        QString title;
        QString message;
        QString extra;  // "" for none
        QString button;
    };
    static Texts texts_of(Kind kind, const GlobalTranslations &texts);
    // The object name a popup of that kind takes ("match_popup_win", ...).
    static QString name_of(Kind kind);

    MatchPopup(Kind kind, const GlobalTranslations &texts, QWidget *screen);

    Kind kind() const { return kind_; }
    QString title_text() const;
    QFrame *panel() const { return panel_; }
    QPushButton *button() const { return button_; }

    // Covers the screen and comes to the front.
    void open();

signals:
    // The one button was pressed; the popup stays until its owner removes it.
    void button_pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    Kind kind_;
    QFrame *panel_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *button_ = nullptr;
};
