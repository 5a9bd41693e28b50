#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>

class QAbstractButton;
class QLabel;
class QPainter;
class QRect;
class QScrollArea;

// The look the screens share on top of the theme: fonts at pixel sizes
// (phone layouts are laid out in pixels), and for the stake and recent
// games screens their backdrop, caption sizes, scroll bars and message
// dialogs.
namespace screen_style {

// `base` (the application font when left out) at `pixels`, bold or not.
QFont pixel_font(int pixels, bool bold = false, const QFont &base = QFont());

// The screen's title, centred in the pale gold of the stake and recent
// games screens.
QLabel *screen_title(const QString &text, QWidget *parent);

// The shared button style with a caption of this size. The theme sets the
// whole style sheet, so the size goes on after it.
void apply_button(QAbstractButton *button, int font_px);

// A transparent scroll area with a slim violet bar, for lists on the backdrop.
void apply_scroll_area(QScrollArea *area);

// The violet gradient behind the screen's controls.
void paint_backdrop(QPainter &painter, const QRect &rect);

// A message dialog that does not block: shown with open(), text never read
// as markup (it often comes from the service), deleted once closed.
QMessageBox *open_message_dialog(QWidget *parent, const QString &object_name, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace screen_style
