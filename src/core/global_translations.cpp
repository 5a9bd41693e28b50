#include "core/global_translations.h"

#include "core/console.h"
#include "core/global_language.h"
#include "core/ini_file.h"
#include "core/local_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString PREFERENCES_SECTION = QStringLiteral("preferences");
const QString LANGUAGE_KEY = QStringLiteral("language");

}  // namespace

GlobalTranslations::GlobalTranslations(QString data_dir, QString device_locale, QObject *parent)
    : QObject(parent), data_dir_(std::move(data_dir)), device_locale_(std::move(device_locale)) {
    load_table();
    const QString stored = load_language_preference();
    set_current(stored.isEmpty() ? language_for_country(device_country()) : stored);
}

void GlobalTranslations::load_table() { load_texts_from(QString::fromLatin1(TABLE_RESOURCE)); }

bool GlobalTranslations::load_texts_from(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        console::error(QStringLiteral("❌ Translations: cannot open ") + file.fileName());
        return false;
    }
    const QByteArray data = file.readAll();
    QHash<QString, Texts> table;
    if (read_plain_table(data, table)) {
        table_ = std::move(table);
        return true;
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse_error);
    if (!doc.isObject()) {
        console::error(QStringLiteral("❌ Translations: ") + file.fileName() +
                       QStringLiteral(" is not a JSON object: ") + parse_error.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    table.reserve(root.size());
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Texts texts;
        for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
            texts[i] = entry.value(LANGUAGES[i].code).toString();
        }
        table.insert(it.key(), texts);
    }
    table_ = std::move(table);
    return true;
}

bool GlobalTranslations::read_plain_table(QByteArrayView json, QHash<QString, Texts> &table) {
    if (!json.isValidUtf8()) {
        return false;
    }
    const char *p = json.begin();
    const char *const end = json.end();
    const auto skip_blanks = [&] {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
            ++p;
        }
    };
    const auto take = [&](char c) {
        skip_blanks();
        if (p != end && *p == c) {
            ++p;
            return true;
        }
        return false;
    };
    // A string with no escape in it: its UTF-8 bytes as they stand.
    const auto plain_string = [&](QByteArrayView &out) {
        skip_blanks();
        if (p == end || *p != '"') {
            return false;
        }
        const char *const start = ++p;
        while (p != end && *p != '"') {
            if (*p == '\\' || static_cast<unsigned char>(*p) < 0x20) {
                return false;
            }
            ++p;
        }
        if (p == end) {
            return false;
        }
        out = QByteArrayView(start, p - start);
        ++p;
        return true;
    };

    QHash<QString, Texts> read;
    if (!take('{')) {
        return false;
    }
    bool more = !take('}');
    while (more) {
        QByteArrayView key;
        if (!plain_string(key) || !take(':') || !take('{')) {
            return false;
        }
        Texts texts;
        std::array<bool, LANGUAGES.size()> given{};
        bool more_texts = !take('}');
        while (more_texts) {
            QByteArrayView code;
            QByteArrayView text;
            if (!plain_string(code) || !take(':') || !plain_string(text)) {
                return false;
            }
            const auto listed = std::find_if(LANGUAGES.begin(), LANGUAGES.end(), [code](const LanguageEntry &e) {
                return e.code == QLatin1StringView(code);
            });
            const int index = listed == LANGUAGES.end() ? -1 : static_cast<int>(listed - LANGUAGES.begin());
            if (index >= 0) {
                if (given[std::size_t(index)]) {
                    return false;
                }
                given[std::size_t(index)] = true;
                texts[std::size_t(index)] = QString::fromUtf8(text);
            }
            more_texts = take(',');
            if (!more_texts && !take('}')) {
                return false;
            }
        }
        const QString name = QString::fromUtf8(key);
        if (read.contains(name)) {
            return false;
        }
        read.insert(name, std::move(texts));
        more = take(',');
        if (!more && !take('}')) {
            return false;
        }
    }
    skip_blanks();
    if (p != end) {
        return false;
    }
    table = std::move(read);
    return true;
}

int GlobalTranslations::index_of(QStringView code) {
    const auto it = std::find_if(LANGUAGES.begin(), LANGUAGES.end(),
                                 [code](const LanguageEntry &e) { return e.code == code; });
    return it == LANGUAGES.end() ? -1 : static_cast<int>(it - LANGUAGES.begin());
}

void GlobalTranslations::set_current(const QString &code) {
    current_language_ = code;
    current_index_ = index_of(code);
}

QString GlobalTranslations::t(const QString &key, const QString &default_text) const {
    const auto it = table_.constFind(key);
    if (it != table_.constEnd()) {
        if (current_index_ >= 0 && !(*it)[current_index_].isEmpty()) {
            return (*it)[current_index_];
        }
        if (!(*it)[ENGLISH_INDEX].isEmpty()) {
            return (*it)[ENGLISH_INDEX];
        }
    }
    unknown_keys_.insert(key);
    return default_text.isEmpty() ? key : default_text;
}

QStringList GlobalTranslations::unknown_keys() const {
    QStringList keys(unknown_keys_.begin(), unknown_keys_.end());
    keys.sort();
    return keys;
}

QString GlobalTranslations::text(const QString &key, const QString &lang) const {
    const int index = index_of(lang);
    const auto it = table_.constFind(key);
    if (index < 0 || it == table_.constEnd()) {
        return QString();
    }
    return (*it)[index];
}

int GlobalTranslations::language_index() const {
    return current_index_ >= 0 ? current_index_ : ENGLISH_INDEX;
}

void GlobalTranslations::set_language(const QString &lang) {
    if (index_of(lang) < 0) {
        return;
    }
    const bool changed = lang != current_language_;
    set_current(lang);
    save_language_preference(lang);

    QObject *root = object_tree_root();
    GlobalLanguage *holder = global_language();
    if (!holder) {
        holder = new GlobalLanguage(root);
    }
    holder->set_current_language(lang);

    if (changed) {
        emit language_changed(lang);
    }
}

void GlobalTranslations::apply_account_country(const QString &country) {
    if (country.isEmpty() || !load_language_preference().isEmpty()) {
        return;
    }
    const QString lang = language_for_country(country);
    if (lang != current_language_) {
        set_current(lang);
        emit language_changed(lang);
    }
}

QString GlobalTranslations::language_for_country(const QString &cc) {
    QString code = cc.trimmed().toUpper();
    const QString name = code.toLower();
    for (const CountryName &entry : COUNTRY_NAMES) {
        if (entry.name == name) {
            code = entry.code.toString();
            break;
        }
    }
    if (code == u"HT") {
        return QStringLiteral("ht");
    }
    const auto listed = [&code](const auto &list) {
        return std::find(list.begin(), list.end(), QStringView(code)) != list.end();
    };
    if (listed(FR_COUNTRIES)) {
        return QStringLiteral("fr");
    }
    if (listed(ES_COUNTRIES)) {
        return QStringLiteral("es");
    }
    return QStringLiteral("en");
}

QString GlobalTranslations::device_country(const QString &locale_name) {
    // POSIX locale texts may carry an encoding or a modifier
    // ("es_MX.UTF-8", "fr_BE@euro"); they say nothing about the country.
    QString locale = locale_name;
    const auto suffix = std::find_if(locale.cbegin(), locale.cend(), [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('@');
    });
    locale.truncate(suffix - locale.cbegin());
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList pieces = locale.split(QLatin1Char('_'));
    if (pieces.size() >= 2 && pieces.at(1).size() == 2) {
        return pieces.at(1).toUpper();
    }
    return QString();
}

QString GlobalTranslations::preference_path() const {
    return QDir(data_dir_).filePath(QString::fromLatin1(PREFERENCE_FILE));
}

bool GlobalTranslations::save_language_preference(const QString &lang) const {
    if (data_dir_.isEmpty()) {
        return false;
    }
    if (!ini_file::write_value(preference_path(), PREFERENCES_SECTION, LANGUAGE_KEY, lang)) {
        console::warn(QStringLiteral("⚠ Could not save the language choice to ") + preference_path());
        return false;
    }
    return true;
}

QString GlobalTranslations::load_language_preference() const {
    if (data_dir_.isEmpty()) {
        return QString();
    }
    return ini_file::read_value(preference_path(), PREFERENCES_SECTION, LANGUAGE_KEY).value_or(QString());
}

QObject *GlobalTranslations::object_tree_root() const {
    // The composition root parents the global services to the app object;
    // a service built on its own (in a test) is its own root.
    QObject *root = const_cast<GlobalTranslations *>(this);
    while (root->parent()) {
        root = root->parent();
    }
    return root;
}

GlobalLanguage *GlobalTranslations::global_language() const {
    return object_tree_root()->findChild<GlobalLanguage *>(QString::fromLatin1(GlobalLanguage::OBJECT_NAME),
                                             Qt::FindDirectChildrenOnly);
}

QString GlobalTranslations::t(std::span<const LocalText> own, const QString &key,
                              const QHash<QString, QString> &values) const {
    const std::optional<QString> text = LocalText::lookup(own, key, current_language_);
    return LocalText::fill(text ? *text : t(key), values);
}
