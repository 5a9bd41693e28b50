/*
 * Hides the session token, e-mail addresses and phone numbers in a reply before it is logged. The
 * reply is parsed to learn which values to hide, and these are first replaced directly in its
 * text. The result is then parsed and searched again; if a value still shows, the parsed reply is
 * cleaned member by member and written out anew. The text edit keeps the service's own layout, and
 * the rewrite is the fallback for spellings it cannot match.
 */
#include "core/log_redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

void collect(const QJsonValue &value, QStringList &emails, QStringList &phones) {
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collect(item, emails, phones);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString() && !it.value().toString().isEmpty()) {
            if (it.key() == QLatin1String("email"))
                emails.append(it.value().toString());
            else if (it.key() == QLatin1String("phone"))
                phones.append(it.value().toString());
        }
        collect(it.value(), emails, phones);
    }
}

// A value as the reply's text spells it: JSON may escape characters of it.
QString as_json_text(const QString &value) {
    // The value is wrapped in an array to get Qt's own escaping, then two characters are cut from
    // each end: a"b becomes ["a\"b"], which leaves a\"b.
    const QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // [" ... "]
    return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
}

QJsonValue replaced(const QJsonValue &value, const QString &token) {
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(replaced(item, token));
        return out;
    }
    // An empty token is contained in every string, and replacing it would put the placeholder
    // between all the characters.
    if (value.isString() && !token.isEmpty() && value.toString().contains(token))
        return QString(value.toString()).replace(token, QStringLiteral("[token]"));
    if (!value.isObject())
        return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        // Only non-empty text is swapped here; an array or object under these names is searched
        // further down like any other member.
        if (it.value().isString() && !it.value().toString().isEmpty() &&
            (it.key() == QLatin1String("email") || it.key() == QLatin1String("phone")))
            it.value() = it.key() == QLatin1String("email") ? QStringLiteral("[email]") : QStringLiteral("[phone]");
        else
            it.value() = replaced(it.value(), token);
    }
    return out;
}

// Every value the text still shows of what must be hidden.
bool shows_any(const QString &text, const QStringList &values) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QStringList emails;
    QStringList phones;
    collect(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), emails, phones);
    for (const QString &value : emails + phones)
        if (value != QLatin1String("[email]") && value != QLatin1String("[phone]"))
            return true;
    for (const QString &value : values)
        if (text.contains(value))
            return true;
    return false;
}

}  // namespace

QString redact_for_log(const QByteArray &body, const QString &token) {
    QString shown = QString::fromUtf8(body);
    if (!token.isEmpty()) {
        // A service that echoes the token must not put it in the log.
        shown.replace(token, QStringLiteral("[token]"));
    }
    // Parsed from the untouched body, since replacing the token may already have changed values or
    // broken the JSON. A body that does not parse yields no values to collect.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QStringList emails;
    QStringList phones;
    collect(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), emails, phones);
    // In place, so the line reads as the service sent it...
    for (const QString &email : std::as_const(emails)) {
        // The escaped spelling goes first so that its backslashes disappear with it. Each
        // occurrence in the text is replaced, also one inside a message, not just the member
        // itself.
        shown.replace(as_json_text(email), QStringLiteral("[email]"));
        shown.replace(email, QStringLiteral("[email]"));
    }
    for (const QString &phone : std::as_const(phones)) {
        shown.replace(as_json_text(phone), QStringLiteral("[phone]"));
        shown.replace(phone, QStringLiteral("[phone]"));
    }
    // ...unless the text spells a value another way (escapes): then the
    // reply is written out again without them.
    if (!doc.isNull() && shows_any(shown, emails + phones)) {
        // Built from the first parse, because the edited text may no longer be valid JSON. The
        // output is compact and its members come out sorted by name, so it can differ in layout
        // from what was sent.
        const QJsonValue clean = replaced(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), token);
        shown = QString::fromUtf8(clean.isArray() ? QJsonDocument(clean.toArray()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(clean.toObject()).toJson(QJsonDocument::Compact));
    }
    return shown;
}
