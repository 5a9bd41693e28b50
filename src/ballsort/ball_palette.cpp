/*
 * Maps a ball value to its drawing colour and its spoken name, and derives brighter or tinted
 * variants from a colour. The colour table and the name table share one index, the ball value
 * modulo SIZE, so their rows must stay in the same order. The adjusting functions return new
 * colours, keep the alpha they were given and clamp the channels they compute to 0..1.
 */
#include "ballsort/ball_palette.h"

#include "core/global_translations.h"
#include "core/local_text.h"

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
    // The negative case has to be gone by here: a negative remainder cast to size_t would index
    // far outside the table. Ball 14 gives 14 % 12 = 2, the green row.
    const Rgb &rgb = COLOURS[std::size_t(ball % SIZE)];
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

QString colour_name(int ball, const GlobalTranslations &texts) {
    // What a screen reader says reads the same in every language.
    static constexpr LocalText NAMES[] = {
        {u"red", u"red", u"", u"", u""},         {u"blue", u"blue", u"", u"", u""},
        {u"green", u"green", u"", u"", u""},     {u"yellow", u"yellow", u"", u"", u""},
        {u"purple", u"purple", u"", u"", u""},   {u"orange", u"orange", u"", u"", u""},
        {u"cyan", u"cyan", u"", u"", u""},       {u"pink", u"pink", u"", u"", u""},
        {u"magenta", u"magenta", u"", u"", u""}, {u"mint", u"mint", u"", u"", u""},
        {u"light_pink", u"light pink", u"", u"", u""}, {u"violet", u"violet", u"", u"", u""},
        {u"hidden", u"hidden", u"", u"", u""},
    };
    static_assert(std::size(NAMES) == SIZE + 1, "a name for every colour and for a hidden ball");
    // The hidden name sits one past the last colour, at index SIZE.
    const LocalText &row = NAMES[ball < 0 ? SIZE : std::size_t(ball % SIZE)];
    return texts.t(NAMES, row.key.toString());
}

QColor hidden_colour() { return QColor::fromRgbF(0.3f, 0.3f, 0.3f); }

QColor lightened(const QColor &colour, double amount) {
    // Covers the given share of the distance to full: 0.2 with amount 0.5 becomes 0.2 + 0.8 * 0.5
    // = 0.6.
    const auto mix = [amount](float channel) { return float(clamped(channel + (1.0 - channel) * amount)); };
    return QColor::fromRgbF(mix(colour.redF()), mix(colour.greenF()), mix(colour.blueF()), colour.alphaF());
}

QColor modulated(const QColor &colour, double red, double green, double blue) {
    return QColor::fromRgbF(float(clamped(colour.redF() * red)), float(clamped(colour.greenF() * green)),
                            float(clamped(colour.blueF() * blue)), colour.alphaF());
}

QColor lifted(const QColor &colour, double gain, double whiten) {
    const double strongest = std::max({colour.redF(), colour.greenF(), colour.blueF()});
    // The strongest channel limits the gain: at 0.5 a gain of 3 is cut to 1 / 0.5 = 2. Black has
    // no strongest channel to divide by and keeps scale 1.
    const double scale = strongest > 0.0 ? std::min(gain, 1.0 / strongest) : 1.0;
    const QColor scaled = QColor::fromRgbF(float(clamped(colour.redF() * scale)), float(clamped(colour.greenF() * scale)),
                                           float(clamped(colour.blueF() * scale)), colour.alphaF());
    return lightened(scaled, whiten);
}

}  // namespace ball_palette
