#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

class GlobalTranslations;
class QFrame;

// The match screen's round "⋮" button: it keeps to the lower right corner
// of its screen, above whatever else is there.
class MatchMenuButton : public QPushButton {
    Q_OBJECT
public:
    // Design pixels of the 720x1280 window: the side of the button, and
    // how far its corner sits from the right and bottom edges.
    static constexpr int SIDE = 50;
    static constexpr int CORNER_OFFSET = 60;

    static constexpr QColor FILL = QColor(0x1b, 0x1f, 0x4d, 235);
    static constexpr QColor BORDER = QColor(0x00, 0xe5, 0xff);

    MatchMenuButton(const GlobalTranslations &texts, QWidget *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};

// The menu the "⋮" button opens: drawn inside the screen, above and to the
// left of the button, with "❌ Quit Game (You Lose)", "🤝 Offer Draw", a
// separator and "✖ Cancel". Choosing an entry runs it and removes the
// menu; so does a tap beside it (as Cancel).
class MatchMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr QColor PANEL_FILL = QColor(0x12, 0x16, 0x38, 245);
    static constexpr QColor PANEL_BORDER = QColor(0x00, 0xa8, 0xe8);
    static constexpr QColor ENTRY_FILL = QColor(0x24, 0x2a, 0x5e);
    static constexpr QColor SEPARATOR = QColor(0x4a, 0x5a, 0x7a);

    // `anchor` is the button the menu opens from.
    MatchMenu(const GlobalTranslations &texts, QWidget *screen, QWidget *anchor);

    QPushButton *quit_entry() const { return quit_; }
    QPushButton *draw_entry() const { return draw_; }
    QPushButton *cancel_entry() const { return cancel_; }
    QFrame *panel() const { return panel_; }

    // Shows the menu over the screen; removed (and deleted) once an entry
    // is chosen.
    void open();

signals:
    void quit_chosen();
    void draw_chosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();
    void close_menu();

    QWidget *anchor_ = nullptr;
    QFrame *panel_ = nullptr;
    QPushButton *quit_ = nullptr;
    QPushButton *draw_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool closing_ = false;
};
