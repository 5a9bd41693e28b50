#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

// One choice of a list where at most one is ticked (put the cards in an
// exclusive QButtonGroup): a framed card of two plain-text lines that wrap,
// its frame in the choice's accent colour, filled and marked when ticked.
// The whole card is the touch target.
class ChoiceCard : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceCard(const QString &name, const QString &title, const QString &detail, const QColor &accent,
               QWidget *parent = nullptr);

    QLabel *title_label() const { return title_; }
    QLabel *detail_label() const { return detail_; }
    QColor accent() const { return accent_; }
    // Both lines, as a screen reader or a test reads the card.
    QString lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *title_ = nullptr;
    QLabel *detail_ = nullptr;
    QColor accent_;
    int min_height_ = 0;
};
