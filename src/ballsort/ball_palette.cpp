#include "ballsort/ball_palette.h"

#include <algorithm>
#include <array>

namespace ball_palette {

namespace {
struct Rgb {
    double red;
    double green;
    double blue;
};

constexpr std::array<Rgb, SIZE> COLOURS{{
    {1.0, 0.15, 0.25},
    {0.15, 0.5, 1.0},
    {0.2, 0.95, 0.35},
    {1.0, 0.85, 0.1},
    {0.75, 0.2, 1.0},
    {1.0, 0.45, 0.0},
    {0.1, 0.9, 0.95},
    {1.0, 0.3, 0.65},
    {0.9, 0.15, 0.5},
    {0.4, 1.0, 0.6},
    {1.0, 0.6, 0.8},
    {0.5, 0.3, 1.0},
}};

double clamped(double channel) { return std::clamp(channel, 0.0, 1.0); }
}  // namespace

QColor colour_of(int ball) {
    if (ball < 0) {
        return hidden_colour();
    }
    const Rgb &rgb = COLOURS[std::size_t(ball % SIZE)];
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

QString colour_name(int ball) {
    static const std::array<const char *, SIZE> NAMES{"red",  "blue",    "green", "yellow",     "purple", "orange",
                                                       "cyan", "pink",    "magenta", "mint", "light pink", "violet"};
    return ball < 0 ? QStringLiteral("hidden") : QString::fromLatin1(NAMES[std::size_t(ball % SIZE)]);
}

QColor hidden_colour() { return QColor::fromRgbF(0.3f, 0.3f, 0.3f); }

QColor lightened(const QColor &colour, double amount) {
    const auto mix = [amount](float channel) { return float(clamped(channel + (1.0 - channel) * amount)); };
    return QColor::fromRgbF(mix(colour.redF()), mix(colour.greenF()), mix(colour.blueF()), colour.alphaF());
}

QColor modulated(const QColor &colour, double red, double green, double blue) {
    return QColor::fromRgbF(float(clamped(colour.redF() * red)), float(clamped(colour.greenF() * green)),
                            float(clamped(colour.blueF() * blue)), colour.alphaF());
}

QColor lifted(const QColor &colour, double gain, double whiten) {
    const double strongest = std::max({colour.redF(), colour.greenF(), colour.blueF()});
    const double scale = strongest > 0.0 ? std::min(gain, 1.0 / strongest) : 1.0;
    const QColor scaled = QColor::fromRgbF(float(clamped(colour.redF() * scale)), float(clamped(colour.greenF() * scale)),
                                           float(clamped(colour.blueF() * scale)), colour.alphaF());
    return lightened(scaled, whiten);
}

}  // namespace ball_palette
