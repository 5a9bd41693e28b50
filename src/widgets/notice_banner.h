#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

// One notice at the top of the screen: the look's icon, a bold title over
// the text. It fades in, goes away when tapped, and fades out on its own
// after a while. It only says when it is done (`closed`); its owner removes
// it and moves the others up.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    // Icon and colour of a banner, chosen by the "result" of a game notice.
    struct Look {
        QString icon;
        QColor colour;
    };
    static Look look_for(const QString &result);

    static constexpr int PANEL_HEIGHT = 76;
    // Room around the panel for its shadow; the widget is this much larger
    // than the panel on every side.
    static constexpr int SHADOW_MARGIN = 6;
    static constexpr int FADE_IN_MS = 250;
    static constexpr int FADE_OUT_MS = 300;
    static constexpr int LIFETIME_MS = 7000;

    NoticeBanner(const QString &title, const QString &body, const QString &result,
                 QWidget *parent = nullptr);

    // Starts the fade-in and the lifetime; call once it is placed.
    void appear();
    // The end of the lifetime: fades out, then closes. Tests call it instead
    // of waiting.
    void expire();
    // Closes at once (a tap).
    void dismiss();

    bool is_closing() const { return closing_; }
    const Look &look() const { return look_; }
    QLabel *icon_label() const { return icon_; }
    QLabel *title_label() const { return title_; }
    QLabel *body_label() const { return body_; }
    // Where the panel is drawn inside the widget.
    QRect panel_rect() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void close_now();

    Look look_;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
    QGraphicsOpacityEffect *opacity_ = nullptr;
    QPropertyAnimation *fade_ = nullptr;
    QTimer *lifetime_ = nullptr;
    bool closing_ = false;
    bool closed_ = false;
};
