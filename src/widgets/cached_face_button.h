#pragma once

#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

class QPainter;
class QRegion;

// A push button that draws its face from a picture it keeps. The style
// (with the button's style sheet) draws the face once for each size,
// caption, icon, font, palette and state the button takes; every other
// repaint, such as a sign of the decoration moving behind a translucent
// tile, copies the parts of that picture it is asked for. Shaping an emoji
// caption again costs far more than the copy.
//
// It is a QPushButton in every other way: clicks, keys, focus, the
// accessibility name and the style sheet's states (pressed, hover,
// disabled) are its own, and a new state, text or look shows at the next
// paint, as on any button.
class CachedFaceButton : public QPushButton {
    Q_OBJECT
public:
    explicit CachedFaceButton(const QString &text, QWidget *parent = nullptr);

    // How often the style has drawn the face so far.
    int face_draws() const { return face_draws_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the face depends on, besides the style sheet (a change of which
    // drops the picture).
    struct FaceKey {
        QSize size;
        qreal ratio = 0.0;
        int state = 0;
        int features = 0;
        QString text;
        qint64 icon = 0;
        QSize icon_size;
        qint64 palette = 0;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const FaceKey &) const = default;
    };

    void draw_face(const FaceKey &key);

    QPixmap face_;
    FaceKey face_key_;
    int face_draws_ = 0;
};

// A plain panel whose style-sheet background (a rounded box, say) is drawn
// once for each size, palette and style into a kept picture, and copied
// from it whenever something behind the panel asks for a repaint. It
// draws the sheet's `#name { ... }` rule as a styled-background widget
// would; its children paint themselves as usual.
class CachedStyledPanel : public QWidget {
    Q_OBJECT
public:
    explicit CachedStyledPanel(QWidget *parent = nullptr);

    // How often the style has drawn the background so far.
    int background_draws() const { return background_draws_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap background_;
    QSize drawn_size_;
    qreal drawn_ratio_ = 0.0;
    qint64 drawn_palette_ = 0;
    int background_draws_ = 0;
};

namespace kept_picture {

// Copies the parts of `picture` (drawn with its top left corner at the
// painter's origin) that fall inside `region`, one rectangle at a time.
// Under a clip of a single rectangle the raster engine blends the picture
// straight away; under the clip of a whole region of many rectangles it
// takes its general span path, which splits larger fills over Qt Gui's
// worker threads and wakes them on every repaint.
void draw(QPainter &painter, const QRegion &region, const QPixmap &picture);

}  // namespace kept_picture
