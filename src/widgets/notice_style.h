#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

// The look of the notices layer (banners and update cards). It keeps its own
// violet palette, apart from the screens' orange theme, so that what the
// service says stands out from whatever screen it lands on.
namespace notice_style {

inline const QColor PANEL_BACKGROUND{0x1d, 0x18, 0x46};
inline const QColor LINE{255, 255, 255, 31};  // white at 12 %
inline const QColor ACCENT{0x7c, 0x5c, 0xff};
inline const QColor TEXT{255, 255, 255};
inline const QColor SECONDARY_TEXT{0xa3, 0x9f, 0xc4};
// The dim behind an update card: a very dark violet.
inline const QColor DIM{0x0b, 0x08, 0x1f};

inline QFont bold_font(int pixel_size) {
    QFont font;
    font.setFamilies({QStringLiteral("Poppins"), QStringLiteral("Roboto"),
                      QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
                      QStringLiteral("sans-serif")});
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(pixel_size);
    return font;
}

inline QFont plain_font(int pixel_size) {
    QFont font;
    font.setPixelSize(pixel_size);
    return font;
}

// "rgba(r, g, b, a)" for style sheets.
inline QString css(const QColor &colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

}  // namespace notice_style
