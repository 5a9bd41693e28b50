#include "widgets/measured_label.h"

#include <QHash>

namespace {

enum class Measure { Hint, Minimum, Height };

// What a plain-text label's measure follows from.
struct Key {
    Measure what;
    int width;
    bool wrap;
    int margin;
    int indent;
    QMargins box;
    int frame;
    QFont font;
    QString text;
    bool operator==(const Key &other) const {
        return what == other.what && width == other.width && wrap == other.wrap && margin == other.margin &&
               indent == other.indent && box == other.box && frame == other.frame && text == other.text &&
               font == other.font;
    }
    friend size_t qHash(const Key &key, size_t seed = 0) {
        return qHashMulti(seed, int(key.what), key.width, key.wrap, key.margin, key.indent, key.box.left(),
                          key.box.top(), key.box.right(), key.box.bottom(), key.frame, key.font, key.text);
    }
};

QHash<Key, QSize> &measures() {
    static QHash<Key, QSize> known;
    return known;
}

template <typename Compute>
QSize measured(const QLabel &label, Measure what, int width, Compute compute) {
    // Only plain text follows from what the key holds.
    if (label.textFormat() != Qt::PlainText || label.text().isEmpty() || !label.pixmap().isNull()) {
        return compute();
    }
    label.ensurePolished();
    const Key key{what,          width, label.wordWrap(), label.margin(), label.indent(), label.contentsMargins(),
                  label.frameWidth(), label.font(), label.text()};
    QHash<Key, QSize> &known = measures();
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    const QSize size = compute();
    // Bounded: a long session sees many texts.
    if (known.size() > 20000) {
        known.clear();
    }
    known.insert(key, size);
    return size;
}

}  // namespace

QSize MeasuredLabel::sizeHint() const {
    return measured(*this, Measure::Hint, 0, [this] { return QLabel::sizeHint(); });
}

QSize MeasuredLabel::minimumSizeHint() const {
    return measured(*this, Measure::Minimum, 0, [this] { return QLabel::minimumSizeHint(); });
}

int MeasuredLabel::heightForWidth(int width) const {
    return measured(*this, Measure::Height, width, [this, width] { return QSize(0, QLabel::heightForWidth(width)); })
        .height();
}
