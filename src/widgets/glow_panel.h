#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A rounded panel with a soft coloured glow around it, for the cards that
// hold a screen's form. The glow is painted by the panel itself into a
// cached picture: a graphics-effect blur would redo the whole card, children
// included, every time the decoration behind it moves.
class GlowPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlowPanel(QWidget *parent = nullptr);

    void set_colours(const QColor &fill, const QColor &border, const QColor &glow);
    void set_radius(int radius);
    // Pixels between the widget's edge and the panel; the glow lives there.
    // Also the panel's content margins grow by it.
    void set_glow_size(int pixels);

    QColor fill() const { return fill_; }
    QColor glow() const { return glow_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QColor fill_ = QColor(26, 26, 51, 230);
    QColor border_ = QColor(90, 160, 255, 220);
    QColor glow_ = QColor(60, 140, 255);
    int radius_ = 24;
    int glow_size_ = 16;
    QPixmap picture_;
};
