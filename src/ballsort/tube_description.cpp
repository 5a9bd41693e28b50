/*
 * Words one tube for a screen reader: its number, and its balls in stored order. Both functions
 * fill placeholders from the small table here, while the colour words come from ball_palette.
 */
#include "ballsort/tube_description.h"

#include "ballsort/ball_palette.h"
#include "core/global_translations.h"
#include "core/local_text.h"

#include <QStringList>

namespace tube_description {

namespace {
// What a screen reader says reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"name", u"Tube {number}", u"", u"", u""},
    {u"empty", u"Empty.", u"", u"", u""},
    {u"contents", u"From the bottom: {colours}. {balls} of {capacity} places.", u"", u"", u""},
};
}  // namespace

QString name(int index, const GlobalTranslations &texts) {
    // The index counts from 0, so 2 is read out as "Tube 3".
    return texts.t(TEXTS, QStringLiteral("name"), {{QStringLiteral("number"), QString::number(index + 1)}});
}

QString contents(const BallTube &balls, int capacity, const GlobalTranslations &texts) {
    // Answered early, since the longer sentence would have no colours to list.
    if (balls.isEmpty()) {
        return texts.t(TEXTS, QStringLiteral("empty"));
    }
    QStringList colours;
    // The text says "From the bottom", so the first element must be the lowest ball.
    for (const int ball : balls) {
        colours << ball_palette::colour_name(ball, texts);
    }
    return texts.t(TEXTS, QStringLiteral("contents"),
                   {{QStringLiteral("colours"), colours.join(QStringLiteral(", "))},
                    {QStringLiteral("balls"), QString::number(balls.size())},
                    {QStringLiteral("capacity"), QString::number(capacity)}});
}

}  // namespace tube_description
