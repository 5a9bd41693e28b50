#pragma once

#include "ballsort/ball_sort_board.h"

#include <QPoint>
#include <QWidget>

class GlobalTranslations;
class TubeSprites;

// One tube of the ball-sort board, painted in one pass from the screen's
// sprites: body and rim, balls with their shadows, "?" marks on hidden
// balls, and the brighter, larger look of the selected tube. The whole
// widget is the tube's touch area; a press and release that stay within
// TAP_SLOP of each other is a tap.
class TubeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int TUBE_WIDTH = 60;
    static constexpr int BALL_SIZE = TUBE_WIDTH - 20 > 25 ? TUBE_WIDTH - 20 : 25;
    static constexpr int BALL_GAP = 2;
    static constexpr int BODY_WIDTH = 50;
    static constexpr int BORDER_WIDTH = 4;
    static constexpr int CORNER_RADIUS = 15;
    static constexpr int VIEW_WIDTH = 70;
    static constexpr int EXTRA_HEIGHT = 30;
    static constexpr int TAP_SLOP = 15;
    static constexpr double HIGHLIGHT_SCALE = 1.1;

    static int content_height(int capacity) { return capacity * (BALL_SIZE + BALL_GAP) + 20; }
    static QSize view_size(int capacity) { return {VIEW_WIDTH, content_height(capacity) + EXTRA_HEIGHT}; }

    // `sprites` must outlive the view.
    TubeView(int index, TubeSprites &sprites, const GlobalTranslations &texts, QWidget *parent = nullptr);

    int index() const { return index_; }
    const BallTube &balls() const { return balls_; }
    int capacity() const { return capacity_; }
    // Repaints only when something the player can see changed.
    void set_tube(const BallTube &balls, int capacity);
    void set_highlighted(bool on);
    // The tube drawn at `scale` times its design size (the screen's fit).
    void set_scale(double scale);
    double scale() const { return scale_; }
    bool is_highlighted() const { return highlighted_; }

    // Where the ball in `slot` (0 at the bottom) is drawn now, its centre in
    // the view's pixels: the selected tube's are further out.
    QPointF ball_centre(int slot) const;

    // How often this tube was painted; the board screen's benchmark and
    // tests count repaints with it.
    int paint_count() const { return paint_count_; }

    QSize sizeHint() const override { return scaled_size(); }

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF body_rect() const;
    QSize scaled_size() const;

    int index_ = 0;
    TubeSprites &sprites_;
    const GlobalTranslations &texts_;
    BallTube balls_;
    int capacity_ = BallSortBoard::DEFAULT_CAPACITY;
    bool highlighted_ = false;
    double scale_ = 1.0;
    QPoint press_position_;
    bool pressed_ = false;
    bool dragging_ = false;
    int paint_count_ = 0;
};
