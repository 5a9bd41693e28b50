#pragma once

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

// The largest difference of one channel between two pictures of one size,
// alpha counted when asked; pictures of different sizes differ by 256. A
// picture kept and laid down again may round a blend a level away from
// drawing it straight, so the tests allow a level or two.
inline int largest_channel_difference(const QImage &a, const QImage &b, bool count_alpha = true) {
    if (a.size() != b.size()) {
        return 256;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])),
                                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col])),
                                count_alpha ? std::abs(qAlpha(p[col]) - qAlpha(q[col])) : 0});
        }
    }
    return largest;
}
