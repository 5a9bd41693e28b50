#pragma once

#include <QWidget>

// A transparent layer above every screen. It takes input only where it has
// visible children (a banner, an update card with its dim); everywhere else
// taps reach the screen below. That is done with a mask that follows the
// children, so nothing has to forward events by hand.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget *parent = nullptr);

protected:
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void update_mask();
};
