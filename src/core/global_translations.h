#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <span>

struct LocalText;

class GlobalLanguage;

// The interface texts in four languages, the choice of the current language
// and the player's stored choice ("language.cfg" in the data directory).
// Screens read their texts through t() when they build themselves.
class GlobalTranslations : public QObject {
    Q_OBJECT
public:
    struct LanguageEntry {
        QStringView code;
        QStringView display_name;
    };

    // The picker list, in picker order.
    static constexpr std::array<LanguageEntry, 4> LANGUAGES{{
        {u"ht", u"Kreyòl"},
        {u"fr", u"Français"},
        {u"en", u"English"},
        {u"es", u"Español"},
    }};
    static constexpr int ENGLISH_INDEX = 2;

    static constexpr std::array<QStringView, 35> FR_COUNTRIES{{
        u"FR", u"BE", u"CH", u"LU", u"MC", u"SN", u"CI", u"CM", u"ML", u"BF", u"NE", u"TG",
        u"BJ", u"GA", u"CG", u"CD", u"GN", u"MG", u"TD", u"CF", u"DJ", u"KM", u"RW", u"BI",
        u"GP", u"MQ", u"GF", u"RE", u"YT", u"PF", u"NC", u"PM", u"BL", u"MF", u"WF",
    }};
    static constexpr std::array<QStringView, 21> ES_COUNTRIES{{
        u"ES", u"MX", u"AR", u"CO", u"CL", u"PE", u"VE", u"EC", u"GT", u"CU", u"BO",
        u"DO", u"HN", u"PY", u"SV", u"NI", u"CR", u"PA", u"UY", u"PR", u"GQ",
    }};

    struct CountryName {
        QStringView name;  // lower case
        QStringView code;
    };
    // Account records sometimes carry the country as a name.
    static constexpr std::array<CountryName, 13> COUNTRY_NAMES{{
        {u"haiti", u"HT"},
        {u"haïti", u"HT"},
        {u"ayiti", u"HT"},
        {u"france", u"FR"},
        {u"dominican republic", u"DO"},
        {u"mexico", u"MX"},
        {u"chile", u"CL"},
        {u"spain", u"ES"},
        {u"colombia", u"CO"},
        {u"cameroon", u"CM"},
        {u"senegal", u"SN"},
        {u"congo (drc)", u"CD"},
        {u"côte d'ivoire", u"CI"},
    }};

    static constexpr const char *PREFERENCE_FILE = "language.cfg";
    static constexpr const char *TABLE_RESOURCE = ":/texts/translations.json";

    // `device_locale` is the locale text as the system names it ("fr_CA").
    // The stored preference wins; without one the device's country decides.
    GlobalTranslations(QString data_dir, QString device_locale, QObject *parent = nullptr);

    // The text of `key` in the current language, else in English, else
    // `default_text`, else the key itself.
    QString t(const QString &key, const QString &default_text = QString()) const;
    // The one way a screen or service reads a text: the row of `own` (the
    // unit's own table) when it has one, else the shared table as t()
    // reads it, in the current language; then each "{name}" is replaced
    // by values[name] in one pass.
    QString t(std::span<const LocalText> own, const QString &key, const QHash<QString, QString> &values = {}) const;

    QString current_language() const { return current_language_; }
    QString get_current_language() const { return current_language_; }
    // Index of the current language in LANGUAGES; English for a code that
    // is not listed.
    int language_index() const;

    // Accepts only the four listed codes; anything else changes nothing.
    // Saves the choice and records it on the GlobalLanguage holder.
    void set_language(const QString &lang);
    // Lets the signed-in account's country pick the language for this run,
    // unless the player has chosen one. Not saved.
    void apply_account_country(const QString &country);

    static QString language_for_country(const QString &cc);
    // The two-letter country of a locale text in upper case, or "".
    static QString device_country(const QString &locale_name);
    // The country of the device this service was started with.
    QString device_country() const { return device_country(device_locale_); }

    // Writes "language.cfg" whole with only this choice; false when the
    // write failed (which callers ignore: the language still changes).
    bool save_language_preference(const QString &lang) const;
    // The stored code, or "" when there is none or it cannot be read.
    QString load_language_preference() const;

    QString preference_path() const;
    // The holder at the root of this object tree, once set_language made it.
    GlobalLanguage *global_language() const;

    // Replaces the table with the one in `path` (a content patch's copy of
    // the texts); a file that cannot be read or parsed leaves the texts as
    // they are. Screens built from then on read the new texts.
    bool load_texts_from(const QString &path);

    // Read access to the table for checks: every key, and one key's text in
    // one language (null when absent).
    QStringList keys() const { return table_.keys(); }
    QString text(const QString &key, const QString &lang) const;
    // Every key asked for so far that neither the caller's own table nor
    // the shared table holds: the player was shown the key itself or the
    // caller's default instead of a text. Empty while every screen asks
    // only for texts that exist.
    QStringList unknown_keys() const;

signals:
    void language_changed(const QString &code);

private:
    using Texts = std::array<QString, LANGUAGES.size()>;

    static int index_of(QStringView code);
    // Reads a table in the shape the shipped one has (one object of
    // objects of strings without escapes) straight from its bytes, about
    // a tenth of the work of a JSON document of it. False, with `table`
    // untouched, at the first thing outside that shape (an escape, a value
    // that is no string, a name given twice, anything that is no JSON),
    // which the JSON reader then reads as it always did.
    static bool read_plain_table(QByteArrayView json, QHash<QString, Texts> &table);
    void load_table();
    void set_current(const QString &code);
    QObject *object_tree_root() const;

    QString data_dir_;
    QString device_locale_;
    QString current_language_ = QStringLiteral("en");
    int current_index_ = ENGLISH_INDEX;  // -1 for a code outside LANGUAGES
    QHash<QString, Texts> table_;
    mutable QSet<QString> unknown_keys_;
};
