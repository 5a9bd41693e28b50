#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The update prompt: a dim over the whole app with a card in its middle.
// The dim takes every tap, click and key while it is shown, so nothing
// beneath it can be used. A required card has no way out; an optional one
// has a Later button. The card only reports the player's choice; what it
// means is its owner's business.
class UpdateCard : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString body;
        QString notes;  // left out when empty
        QString update;
        QString later;  // used on the optional card only
    };

    static constexpr int MIN_WIDTH = 320;
    static constexpr int MAX_WIDTH = 520;
    static constexpr int SIDE_MARGIN = 28;

    // Fills `parent` and follows its size.
    UpdateCard(bool required, const Texts &texts, QWidget *parent);

    bool is_required() const { return required_; }
    QFrame *panel() const { return panel_; }
    QLabel *title_label() const { return title_; }
    QLabel *body_label() const { return body_; }
    QLabel *notes_label() const { return notes_; }           // nullptr without notes
    QPushButton *update_button() const { return update_; }
    QPushButton *later_button() const { return later_; }     // nullptr on a required card

signals:
    void update_requested();
    void later_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void place_panel();

    bool required_ = false;
    QFrame *panel_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
    QLabel *notes_ = nullptr;
    QPushButton *update_ = nullptr;
    QPushButton *later_ = nullptr;
};
