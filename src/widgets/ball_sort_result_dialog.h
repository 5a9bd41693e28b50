#pragma once

#include <QDialog>

class BallSortResult;
class GlobalTranslations;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The result of a decided ball-sort game: a dark blue panel with a gold
// border, the title "🎉 VICTORY! 🎉" whatever the outcome, the lines of the
// result centred one under another, and CONTINUE. Every line is a plain
// text label; nothing here is read as rich text. It is drawn inside the
// app's window, over a dim layer that covers the screen and keeps taps off
// it, and no wider than the window.
class BallSortResultDialog : public QDialog {
    Q_OBJECT
public:
    explicit BallSortResultDialog(const GlobalTranslations &texts, QWidget *parent = nullptr);

    // Replaces the lines with those of `result`; opening is the caller's.
    void set_result(const BallSortResult &result);
    // Opens modal, centred over the screen, without blocking.
    void open_centred();

    QStringList line_texts() const;
    QPushButton *continue_button() const { return continue_button_; }

signals:
    void continue_pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fit_to_screen();

    const GlobalTranslations &texts_;
    QFrame *panel_ = nullptr;
    QLabel *title_ = nullptr;
    QVBoxLayout *lines_ = nullptr;
    QPushButton *continue_button_ = nullptr;
};
