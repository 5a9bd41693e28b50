#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

// A short note over the lower part of a screen ("Copied", "Saved") that
// goes away by itself. It takes no input, so the screen under it stays
// usable; a newer toast on the same screen replaces the older one.
class Toast : public QLabel {
    Q_OBJECT
public:
    static constexpr int DEFAULT_MS = 2500;
    static constexpr int SIDE_MARGIN = 24;
    static constexpr int BOTTOM_MARGIN = 96;

    // Shows `text` (plain) on `host` for `ms` milliseconds.
    static Toast *show_text(QWidget *host, const QString &text, int ms = DEFAULT_MS);

    QTimer &life_timer() { return life_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Toast(QWidget *host, const QString &text, int ms);
    void place();

    QTimer life_;
};
