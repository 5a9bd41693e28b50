#include "public_identity.h"

#include <QList>

namespace devserver {

namespace {

QString from_code_points(const QList<uint> &points) {
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

}  // namespace

QString masked_email(const QString &username) {
    const qsizetype at = username.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return username;
    const QString domain = username.mid(at + 1);
    // Counted in code points so that a letter outside the basic plane is
    // never cut in half. Any further "@" is dropped from what is kept: the
    // client leaves a name with two of them unmasked.
    QList<uint> local;
    for (const uint point : username.left(at).toUcs4())
        if (point != '@')
            local.append(point);
    if (local.isEmpty())
        return QStringLiteral("***@") + domain;
    if (local.size() <= 3)
        return from_code_points(local.mid(0, 1)) + QStringLiteral("**@") + domain;
    return from_code_points(local.mid(0, 2)) + QStringLiteral("**") +
           from_code_points(local.mid(local.size() - 1, 1)) + QLatin1Char('@') + domain;
}

QString public_name(qint64 viewer_id, qint64 subject_id, const QString &username) {
    if (viewer_id != 0 && viewer_id == subject_id)
        return username;
    return masked_email(username);
}

}  // namespace devserver
