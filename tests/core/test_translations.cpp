/*
 * Checks how GlobalTranslations picks its start-up language, changes and stores it, and finds
 * texts in a caller's own table and in the shared one. Qt Test runs a slot ending in _data first
 * to fill a table of rows, then runs the slot of the same name without that ending once per row,
 * where QFETCH reads the columns. Objects under test get a fresh temporary directory and a locale
 * given as text, so neither the machine's own settings nor another test decides the result. What
 * passes from one launch to the next is language.cfg in that directory, so tests of a later launch
 * build a second object on the same path.
 */
#include "core/global_language.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt Test finds the tests through the meta-object, so a new test has to be a private slot to be
// run. The class has no data members: whatever a test needs it builds itself, and no test relies
// on another having run before it.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. Test mode moves the QStandardPaths locations to separate
    // test folders, so code that asks for them doesn't touch the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The country part of the locale decides, not the language part: "wo_SN" starts in French
    // because of SN, "fr_HT" in Creole because of HT, and "fr_CA" in English. A locale without a
    // usable country starts in English, even plain "fr".
    void start_language_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("French Canada") << "fr_CA" << "en";
        QTest::newRow("Senegal") << "fr_SN" << "fr";
        QTest::newRow("Wolof Senegal") << "wo_SN" << "fr";
        QTest::newRow("Dominican Republic") << "es_DO" << "es";
        QTest::newRow("Haiti") << "ht_HT" << "ht";
        QTest::newRow("French in Haiti") << "fr_HT" << "ht";
        QTest::newRow("no country") << "fr" << "en";
        QTest::newRow("dash form") << "es-MX" << "es";
        QTest::newRow("script before country") << "zh_Hant_TW" << "en";
        QTest::newRow("POSIX with encoding") << "es_MX.UTF-8" << "es";
        QTest::newRow("empty") << "" << "en";
    }

    void start_language() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), locale);
        QCOMPARE(translations.current_language(), language);
        QCOMPARE(translations.get_current_language(), language);
        // The start-up choice is neither saved nor recorded on the holder.
        QVERIFY(!QFile::exists(dir.filePath("language.cfg")));
        QVERIFY(!translations.global_language());
    }

    // One call reads a unit's own texts, its texts fixed in one language and
    // the shared table alike.
    void own_table_then_shared_table_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own text, French") << "fr" << "greeting" << "Bonjour Ana";
        QTest::newRow("own text, Creole") << "ht" << "greeting" << "Bonjou Ana";
        // The row under test has a text in its first language column only. Both the French and the
        // Spanish run must get that same text, which shows that an empty column falls back to the
        // English one.
        QTest::newRow("fixed text in French") << "fr" << "fixed" << "🔊 Son: ACTIVÉ";
        QTest::newRow("fixed text in Spanish") << "es" << "fixed" << "🔊 Son: ACTIVÉ";
        QTest::newRow("shared text") << "es" << "coins" << "monedas";
        QTest::newRow("neither: the key") << "fr" << "no_such_key" << "no_such_key";
    }

    void own_table_then_shared_table() {
        // The columns are the key, then English, French, Creole and Spanish. Swapping two of them
        // would still compile, since all are plain texts, but would show the wrong language.
        static constexpr LocalText OWN[] = {
            {u"greeting", u"Hello {name}", u"Bonjour {name}", u"Bonjou {name}", u"Hola {name}"},
            {u"fixed", u"🔊 Son: ACTIVÉ", u"", u"", u""},
            // An own row wins over the shared table's text of the same key.
        };
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        translations.set_language(language);
        // The name value is passed for every row. It replaces {name} in "greeting", giving
        // "Bonjour Ana" in French, while texts without that mark, such as "monedas", must come
        // back unchanged.
        QCOMPARE(translations.t(OWN, key, {{QStringLiteral("name"), QStringLiteral("Ana")}}), expected);
    }

    void own_row_wins_over_shared_text() {
        static constexpr LocalText OWN[] = {{u"coins", u"tokens", u"jetons", u"", u""}};
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        translations.set_language("fr");
        // Makes sure the shared French text really differs from the own one. If both were
        // "jetons", the next comparison would pass whichever table had been read.
        QVERIFY(translations.t("coins") != QString("jetons"));
        QCOMPARE(translations.t(OWN, "coins"), QString("jetons"));
    }

    // A text no table holds is shown as its key (or the caller's default):
    // such keys are named for the checks, once each; found ones are not.
    void unknown_keys_name_what_no_table_holds() {
        static constexpr LocalText OWN[] = {{u"own_only", u"Mine", u"", u"", u""}};
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "fr_FR");
        translations.t("coins");
        translations.t(OWN, "own_only");
        translations.t(OWN, "coins");
        // All three lookups count as found: one in the shared table, one in the own row through
        // its English column although the language is French, and one in the shared table after
        // the own row didn't match.
        QCOMPARE(translations.unknown_keys(), QStringList());
        QCOMPARE(translations.t("no_such_key", "Fallback"), QString("Fallback"));
        QCOMPARE(translations.t(OWN, "not_here"), QString("not_here"));
        translations.t("no_such_key");
        // "no_such_key" was asked for twice, first with a default, yet is listed once: a default
        // doesn't keep a key off the list. The expected order is both that of the first lookups
        // and the alphabetical one, so the check holds for either.
        QCOMPARE(translations.unknown_keys(), QStringList({"no_such_key", "not_here"}));
    }

    void stored_choice_wins_over_device_and_account() {
        QTemporaryDir dir;
        {
            // The inner block destroys the first object before the second is built, so the choice
            // can reach the second one only through the directory. The locale alone would give
            // "ht".
            GlobalTranslations first(dir.path(), "ht_HT");
            first.set_language("es");
        }
        GlobalTranslations translations(dir.path(), "ht_HT");
        QCOMPARE(translations.current_language(), QString("es"));
        // "Haiti" maps to "ht", so this call would switch the language if no choice were stored. A
        // stored choice has to outrank both the locale and the account.
        translations.apply_account_country("Haiti");
        QCOMPARE(translations.current_language(), QString("es"));
        QCOMPARE(translations.t("coins"), QString("monedas"));
    }

    // All three rows name one country and must all lead to French. Matching therefore has to fold
    // case beyond ASCII, since Ô must equal ô, and to drop blanks at both ends, the tab included.
    void account_country_switches_for_the_run_only_data() {
        QTest::addColumn<QString>("country");
        QTest::newRow("as written") << "côte d'ivoire";
        QTest::newRow("capitals") << "CÔTE D'IVOIRE";
        QTest::newRow("mixed with blanks") << "  Côte d'Ivoire \t";
    }

    void account_country_switches_for_the_run_only() {
        QFETCH(QString, country);
        QTemporaryDir dir;
        {
            GlobalTranslations translations(dir.path(), "en_US");
            // The spy is attached after construction, so it counts only what the account country
            // causes: one signal, carrying the new code "fr" as its first argument.
            QSignalSpy changed(&translations, &GlobalTranslations::language_changed);
            translations.apply_account_country(country);
            QCOMPARE(translations.current_language(), QString("fr"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toString(), QString("fr"));
            QVERIFY(!QFile::exists(dir.filePath("language.cfg")));
            QVERIFY(!translations.global_language());
        }
        // Nothing was written by the account's switch, so the second object has only its own
        // locale to go by and starts in English again.
        GlobalTranslations next_launch(dir.path(), "en_US");
        QCOMPARE(next_launch.current_language(), QString("en"));
    }

    void empty_account_country_changes_nothing() {
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "es_MX");
        // An empty country has to be caught before it is mapped: language_for_country gives "en"
        // for it, which would turn this Spanish start into English.
        translations.apply_account_country("");
        QCOMPARE(translations.current_language(), QString("es"));
    }

    void set_language_saves_and_records_the_choice() {
        QTemporaryDir dir;
        // Order matters here. The directory is declared first and so outlives app_root, which owns
        // the translations object and deletes it when the test ends; the spy, declared last, goes
        // before both.
        QObject app_root;
        auto *translations = new GlobalTranslations(dir.path(), "en_US", &app_root);
        QSignalSpy changed(translations, &GlobalTranslations::language_changed);

        translations->set_language("fr");
        QCOMPARE(translations->current_language(), QString("fr"));
        QCOMPARE(translations->language_index(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(translations->load_language_preference(), QString("fr"));

        // The holder is looked for directly under app_root, the parent handed to the constructor,
        // and by its object name. Code that looks it up the same way depends on both the place and
        // the name.
        auto *holder = app_root.findChild<GlobalLanguage *>("GlobalLanguage", Qt::FindDirectChildrenOnly);
        QVERIFY(holder);
        QCOMPARE(holder->property("current_language").toString(), QString("fr"));

        // A second choice reuses the holder and rewrites the file whole.
        translations->set_language("ht");
        QCOMPARE(app_root.findChildren<GlobalLanguage *>().size(), 1);
        QCOMPARE(holder->property("current_language").toString(), QString("ht"));
        QFile file(dir.filePath("language.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // The word may occur once in the whole file. If the second choice were appended to the
        // first instead of replacing it, the count would be 2.
        QCOMPARE(content.count("language"), 1);
        QVERIFY(content.contains("[preferences]"));

        // Choosing the language already in use still records it, quietly.
        translations->set_language("ht");
        // The count goes to 1 with "fr", to 2 with "ht", and stays at 2 when "ht" is chosen again:
        // the signal tells of a change, not of each call.
        QCOMPARE(changed.count(), 2);

        // The locale would give "es", so "ht" can only come from the saved file.
        GlobalTranslations next_launch(dir.path(), "es_ES");
        QCOMPARE(next_launch.current_language(), QString("ht"));
    }

    // Codes must match exactly. Unlike country names, they are neither trimmed nor folded in case,
    // so "FR" and "es " are refused just like "de".
    void set_language_ignores_unlisted_codes_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "de";
        QTest::newRow("upper case") << "FR";
        QTest::newRow("empty") << "";
        QTest::newRow("with blank") << "es ";
    }

    void set_language_ignores_unlisted_codes() {
        QFETCH(QString, code);
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "es_ES");
        QSignalSpy changed(&translations, &GlobalTranslations::language_changed);
        // A refused code must leave no trace at all: the start-up language stays, no signal goes
        // out, no file appears and no holder is made.
        translations.set_language(code);
        QCOMPARE(translations.current_language(), QString("es"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFile::exists(dir.filePath("language.cfg")));
        QVERIFY(!translations.global_language());
    }

    void failed_write_still_changes_the_language() {
        QTemporaryDir dir;
        // A plain file stands where the data directory's parent would have to be, so
        // "blocker/data" can't be created and every write there fails on any platform, whatever
        // rights the user has.
        write_file(dir.filePath("blocker"), "a file, not a directory");
        GlobalTranslations translations(dir.filePath("blocker/data"), "en_US");
        translations.set_language("es");
        QCOMPARE(translations.current_language(), QString("es"));
        QCOMPARE(translations.t("back"), QString("VOLVER"));
        // The failure shows only in the return value of the save. The language in memory has
        // already changed, and a later load reports no stored choice, which is an empty string.
        QVERIFY(!translations.save_language_preference("es"));
        QCOMPARE(translations.load_language_preference(), QString());
    }

    void stored_file_forms_data() {
        QTest::addColumn<QByteArray>("content");
        // "stored" is what the file yields by itself, and "language" is what the object then runs
        // in. Where "stored" is empty, the locale en_US decides, hence "en" in those rows.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("language");
        QTest::newRow("quoted") << QByteArray("[preferences]\nlanguage=\"es\"\n") << "es" << "es";
        QTest::newRow("bare, blanks") << QByteArray("[preferences]\n language = fr \n") << "fr" << "fr";
        QTest::newRow("CRLF, comment") << QByteArray("; mine\r\n[preferences]\r\nlanguage=ht\r\n") << "ht" << "ht";
        QTest::newRow("other section") << QByteArray("[other]\nlanguage=es\n") << "" << "en";
        QTest::newRow("key absent") << QByteArray("[preferences]\nvolume=3\n") << "" << "en";
        QTest::newRow("empty value") << QByteArray("[preferences]\nlanguage=\n") << "" << "en";
        // The length is passed because the literal starts with a zero byte, at which a plain C
        // string would end. It counts two raw bytes, one blank and the seven letters of "garbage",
        // 10 in all.
        QTest::newRow("not INI at all") << QByteArray("\x00\xff garbage", 10) << "" << "en";
        // A hand-edited code is used as it stands; texts fall back to English.
        QTest::newRow("hand-edited code") << QByteArray("[preferences]\nlanguage=de\n") << "de" << "de";
    }

    void stored_file_forms() {
        QFETCH(QByteArray, content);
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QTemporaryDir dir;
        write_file(dir.filePath("language.cfg"), content);
        GlobalTranslations translations(dir.path(), "en_US");
        QCOMPARE(translations.load_language_preference(), stored);
        QCOMPARE(translations.current_language(), language);
    }

    void unreadable_file_counts_as_no_choice() {
        QTemporaryDir dir;
        // A directory under the file's name exists but can't be read as a file. It has to count as
        // no choice, so the country AR decides and gives Spanish.
        QVERIFY(QDir(dir.path()).mkdir("language.cfg"));
        GlobalTranslations translations(dir.path(), "es_AR");
        QCOMPARE(translations.load_language_preference(), QString());
        QCOMPARE(translations.current_language(), QString("es"));
    }

    void lookup_falls_back() {
        QTemporaryDir dir;
        // The file is the way to get an unlisted code in, since set_language refuses "de". The
        // stored code also keeps the locale fr_FR from making the language French.
        write_file(dir.filePath("language.cfg"), "[preferences]\nlanguage=de\n");
        GlobalTranslations translations(dir.path(), "fr_FR");
        QCOMPARE(translations.t("coins"), QString("coins"));
        // "de" has no place in LANGUAGES, so the index falls back to 2, the place of English,
        // which keeps it usable as an index into that list.
        QCOMPARE(translations.language_index(), 2);
        QCOMPARE(translations.t("no_such_key"), QString("no_such_key"));
        QCOMPARE(translations.t("no_such_key", "Fallback"), QString("Fallback"));
        // A default never hides a text the table has.
        QCOMPARE(translations.t("update_app", "Something else"), QString("Update App"));
    }

    void lookup_in_each_language_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sounds_on");
        QTest::newRow("ht") << "ht" << 0 << "TOVI BOUL" << "🔊 Son jwèt: LIMEN";
        QTest::newRow("fr") << "fr" << 1 << "TOVI BALLES" << "🔊 Sons du jeu: ACTIVÉ";
        QTest::newRow("en") << "en" << 2 << "TOVI BALL PUZZLE" << "🔊 Game Sounds: ON";
        QTest::newRow("es") << "es" << 3 << "TOVI BOLAS" << "🔊 Sonidos: SÍ";
    }

    void lookup_in_each_language() {
        QFETCH(QString, code);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, sounds_on);
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        translations.set_language(code);
        QCOMPARE(translations.language_index(), index);
        // Ties the index to the list: the entry at the reported place must carry the code just
        // set. Reordering LANGUAGES changes the indexes that the rows expect.
        QCOMPARE(GlobalTranslations::LANGUAGES[static_cast<std::size_t>(index)].code.toString(), code);
        QCOMPARE(translations.t("title"), title);
        QCOMPARE(translations.t("game_sounds_on"), sounds_on);
    }

    void picker_list() {
        QStringList names;
        for (const auto &entry : GlobalTranslations::LANGUAGES) {
            names << entry.display_name.toString();
        }
        // The comparison covers the order as well as the names. It is the order of the indexes: 0
        // Creole, 1 French, 2 English, 3 Spanish.
        QCOMPARE(names, QStringList({"Kreyòl", "Français", "English", "Español"}));
    }

    // Two-letter codes and full names are both accepted, in any case and with blanks around them,
    // so " cameroon " gives "fr". Whatever isn't listed, including an empty or blank country,
    // gives "en". The rows for the last entries guard against a search that stops one short of the
    // end.
    void language_for_country_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::newRow("HT") << "HT" << "ht";
        QTest::newRow("ht lower") << "ht" << "ht";
        QTest::newRow("haïti") << "haïti" << "ht";
        QTest::newRow("Ayiti") << "Ayiti" << "ht";
        QTest::newRow("HAITI") << "HAITI" << "ht";
        QTest::newRow("SN") << "SN" << "fr";
        QTest::newRow("WF, last of the list") << "WF" << "fr";
        QTest::newRow("Congo (DRC)") << "Congo (DRC)" << "fr";
        QTest::newRow("cameroon") << " cameroon " << "fr";
        QTest::newRow("DO") << "DO" << "es";
        QTest::newRow("GQ, last of the list") << "gq" << "es";
        QTest::newRow("Dominican Republic") << "Dominican Republic" << "es";
        QTest::newRow("spain") << "spain" << "es";
        QTest::newRow("CA") << "CA" << "en";
        QTest::newRow("US") << "US" << "en";
        QTest::newRow("unlisted name") << "Germany" << "en";
        QTest::newRow("empty") << "" << "en";
        QTest::newRow("blanks") << "   " << "en";
    }

    void language_for_country() {
        QFETCH(QString, country);
        QFETCH(QString, language);
        QCOMPARE(GlobalTranslations::language_for_country(country), language);
    }

    // The country is the second part if it is two letters, and comes back in capitals: "pt_br"
    // gives "BR". An encoding or modifier doesn't count, so "fr_BE@euro" gives "BE". A script such
    // as "Hant" or a number such as "419" in that place gives an empty country; the search doesn't
    // go on to the "TW" behind it.
    void device_country_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country");
        QTest::newRow("fr_CA") << "fr_CA" << "CA";
        QTest::newRow("lower country") << "pt_br" << "BR";
        QTest::newRow("dash") << "en-GB" << "GB";
        QTest::newRow("language only") << "en" << "";
        QTest::newRow("script part") << "zh-Hant-TW" << "";
        QTest::newRow("region number") << "es-419" << "";
        QTest::newRow("encoding") << "es_MX.UTF-8" << "MX";
        QTest::newRow("modifier") << "fr_BE@euro" << "BE";
        QTest::newRow("empty") << "" << "";
    }

    void device_country() {
        QFETCH(QString, locale);
        QFETCH(QString, country);
        QCOMPARE(GlobalTranslations::device_country(locale), country);
        QTemporaryDir dir;
        // The member function without an argument must agree with the static one, using the locale
        // given to the constructor.
        QCOMPARE(GlobalTranslations(dir.path(), locale).device_country(), country);
    }

    // The table must hold every key the screens use, in all four languages,
    // in the manner the screens rely on.
    void table_is_complete() {
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        const QStringList keys = translations.keys();
        // Adding or removing a key means changing this number, and the same number in
        // data_file_shape.
        QCOMPARE(keys.size(), 129);
        for (const QString &key : keys) {
            // Keys are lower-case words joined by single underscores. Digits, capitals and an
            // underscore at either end fail.
            QVERIFY2(QRegularExpression("^[a-z]+(_[a-z]+)*$").match(key).hasMatch(), qPrintable(key));
            for (const auto &language : GlobalTranslations::LANGUAGES) {
                // text() reads exactly the language asked for and doesn't fall back to English as
                // t() does, so a missing translation shows up here as an empty text.
                const QString text = translations.text(key, language.code.toString());
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key + " / " + language.code.toString()));
            }
        }

        const QStringList used_by_screens = {
            "title", "subtitle", "cash_prize", "start_game", "settings", "exit", "language", "login_subtitle",
            "email", "password", "email_placeholder", "password_placeholder", "login_button", "register_link",
            "back", "register_title", "register_subtitle", "country", "phone", "referral", "phone_placeholder",
            "referral_placeholder", "register", "back_to_login", "creating", "settings_title", "game_sounds_on",
            "game_sounds_off", "update_app", "colour_blind_marks_on", "colour_blind_marks_off", "available_balance",
            "failed_to_load_prices", "withdraw_button_text",
            "available", "coins", "no_payment_methods", "range", "deposit_button", "no_deposits", "completed",
            "pending", "failed", "loading_payment_methods", "crypto_check", "crypto_your_address", "crypto_copy",
            "crypto_rule", "crypto_waiting", "crypto_below_min", "enter_amount", "phone_number", "no_withdrawals",
            "cancelled", "cancel", "play_balance", "withdraw_balance", "no_transactions", "tournament",
            "loading_tournament", "ends", "prize_pool", "entry", "play_button", "time_remaining", "timeout",
            "joining_pool", "searching_opponent", "match_found", "starting_game", "no_opponent_found",
            "please_try_again"};
        for (const QString &key : used_by_screens) {
            QVERIFY2(keys.contains(key), qPrintable(key));
        }
    }

    void texts_follow_the_table_rules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("rule");
        // The test data stream turns these C strings into QString, the type the columns are
        // declared with. QFETCH needs that type to match.
        for (const char *key : {"language", "email", "password", "country", "phone", "referral", "available_balance",
                                "available", "range", "play_balance", "withdraw_balance", "ends", "prize_pool",
                                "entry", "time_remaining", "crypto_your_address"}) {
            QTest::newRow(key) << key << "label";
        }
        for (const char *key : {"start_game", "settings", "exit", "login_button", "back", "register", "creating",
                                "play_button"}) {
            QTest::newRow(key) << key << "capitals";
        }
        // A link must have at least one lower-case letter in every language. "back_to_login" has a
        // sign row further down too, so both rules hold for it.
        for (const char *key : {"register_link", "back_to_login"}) {
            QTest::newRow(key) << key << "not capitals";
        }
        QTest::newRow("settings_title") << "settings_title" << "sign ◆";
        QTest::newRow("tournament") << "tournament" << "sign 🏆";
        QTest::newRow("loading_tournament") << "loading_tournament" << "sign ⏳";
        QTest::newRow("game_sounds_on") << "game_sounds_on" << "sign 🔊";
        QTest::newRow("game_sounds_off") << "game_sounds_off" << "sign 🔇";
        QTest::newRow("back_to_login") << "back_to_login" << "sign ←";
        QTest::newRow("colour_blind_marks_on") << "colour_blind_marks_on" << "sign 👁";
        QTest::newRow("colour_blind_marks_off") << "colour_blind_marks_off" << "sign 👁";
        QTest::newRow("crypto_rule") << "crypto_rule" << "placeholders";
    }

    void texts_follow_the_table_rules() {
        QFETCH(QString, key);
        QFETCH(QString, rule);
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        for (const auto &language : GlobalTranslations::LANGUAGES) {
            const QString text = translations.text(key, language.code.toString());
            const QString where = key + " / " + language.code.toString() + ": " + text;
            if (rule == "label") {
                QVERIFY2(text.endsWith(':') && !text.endsWith(' ') , qPrintable(where));
            } else if (rule == "capitals") {
                // Signs, digits and punctuation are the same in upper case, so only a lower-case
                // letter makes this fail.
                QVERIFY2(text == text.toUpper(), qPrintable(where));
            } else if (rule == "not capitals") {
                QVERIFY2(text != text.toUpper(), qPrintable(where));
            } else if (rule.startsWith("sign ")) {
                // mid(5) drops the word "sign" and its blank, leaving the sign itself: "sign ◆"
                // becomes "◆", and the text must then start with "◆ ". Comparing strings rather
                // than single characters matters, because a sign such as 🔊 takes two QChars.
                QVERIFY2(text.startsWith(rule.mid(5) + ' '), qPrintable(where));
            } else if (rule == "placeholders") {
                // All four marks must be in every translation; a text that lost one would have no
                // place for that value.
                for (const char *mark : {"{c}", "{n}", "{r}", "{m}"}) {
                    QVERIFY2(text.contains(mark), qPrintable(where));
                }
            }
        }
    }

    // Only the screens' own signs lead their texts: no other key starts
    // with one, so nothing is shown twice.
    void no_other_text_carries_a_leading_sign() {
        QTemporaryDir dir;
        GlobalTranslations translations(dir.path(), "en_US");
        // A key whose text is meant to start with a sign has to be added here, or the loop below
        // reports it.
        const QStringList signed_keys = {"settings_title", "tournament", "loading_tournament", "game_sounds_on",
                                         "game_sounds_off", "back_to_login", "notifications_on", "notifications_off",
                                         "vibration_on", "vibration_off", "colour_blind_marks_on",
                                         "colour_blind_marks_off"};
        for (const QString &key : translations.keys()) {
            if (signed_keys.contains(key)) {
                continue;
            }
            for (const auto &language : GlobalTranslations::LANGUAGES) {
                const QString text = translations.text(key, language.code.toString());
                // Taking the first character needs a text that isn't empty, which
                // table_is_complete checks. For an emoji it is only half of a surrogate pair,
                // which is no letter or number, so the sign is still caught. The two inverted
                // marks are let through because Spanish sentences may start with them.
                const QChar first = text.at(0);
                QVERIFY2(first.isLetterOrNumber() || first == u'¡' || first == u'¿',
                         qPrintable(key + " / " + language.code.toString() + ": " + text));
            }
        }
    }

    // The shipped table, and the tables a content patch may bring in any
    // shape JSON allows, read as the JSON says: the same keys, and the same
    // text for every key and language, as a JSON document of the file
    // holds; a file that is no JSON object is refused and changes nothing.
    void table_reads_as_its_json_says_data() {
        QTest::addColumn<QByteArray>("json");
        QFile shipped(":/texts/translations.json");
        const bool opened = shipped.open(QIODevice::ReadOnly);
        // If the resource can't be opened, the row holds no bytes and fails at the test's first
        // check, which keeps the failure in a named row.
        QTest::newRow("shipped table") << (opened ? shipped.readAll() : QByteArray());
        QTest::newRow("escapes") << QByteArray("{\"a\": {\"en\": \"say \\\"hi\\\"\\n\\u00e9\\/\\t\", \"fr\": \"\\\\\"}}");
        QTest::newRow("not a text") << QByteArray(R"({"a": {"en": 5, "fr": "cinq"}, "b": {"en": "B"}})");
        QTest::newRow("entry not an object") << QByteArray(R"({"a": "A", "b": {"en": "B"}})");
        QTest::newRow("another language") << QByteArray(R"({"a": {"de": "Ah", "en": "A"}})");
        QTest::newRow("key twice") << QByteArray(R"({"a": {"en": "first"}, "a": {"en": "second"}})");
        QTest::newRow("language twice") << QByteArray(R"({"a": {"en": "first", "en": "second"}})");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": {\"en\": \"A\"}}");
        QTest::newRow("blanks everywhere")
            << QByteArray(" \n{ \"a\" :\t{ \"en\" : \"A\" , \"fr\":\"\xC3\x81\" } ,\r\n\"b\":{}}\n ");
        QTest::newRow("no keys") << QByteArray("{}");
        QTest::newRow("cut short") << QByteArray(R"({"a": {"en": "A")");
        QTest::newRow("trailing comma") << QByteArray(R"({"a": {"en": "A"},})");
        QTest::newRow("more after the end") << QByteArray(R"({"a": {"en": "A"}} {})");
        QTest::newRow("not UTF-8") << QByteArray("{\"a\": {\"en\": \"\xFF\"}}");
        QTest::newRow("an array") << QByteArray(R"([{"en": "A"}])");
    }
    void table_reads_as_its_json_says() {
        QFETCH(QByteArray, json);
        QVERIFY(!json.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("texts.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
        // Closing flushes the buffered bytes to the disk; without it the loader could read an
        // empty or partial file.
        file.close();
        GlobalTranslations translations(dir.path(), "en_US");
        // A second object that loads no file keeps the table it was built with, which is what the
        // first one must still hold after a refused file.
        const GlobalTranslations shipped(QString(), "en_US");
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        QCOMPARE(translations.load_texts_from(path), doc.isObject());
        const QJsonObject root = doc.isObject() ? doc.object() : QJsonObject();
        QStringList expected = doc.isObject() ? root.keys() : shipped.keys();
        QStringList keys = translations.keys();
        // Both lists are sorted so that only the set of keys counts, not the order in which either
        // side returns them.
        expected.sort();
        keys.sort();
        QCOMPARE(keys, expected);
        for (const QString &key : keys) {
            for (const auto &language : GlobalTranslations::LANGUAGES) {
                const QString code = language.code.toString();
                // QJsonValue gives an empty object or string when the type doesn't fit, and that
                // sets the rule for odd tables. With "en": 5 the English text is empty while
                // "cinq" is kept, and with "a": "A" the key stays but has no text in any language.
                const QString text = doc.isObject() ? root.value(key).toObject().value(code).toString()
                                                    : shipped.text(key, code);
                QCOMPARE(translations.text(key, code), text);
            }
        }
    }

    // The packaged data file itself: one object per key, the four codes in
    // the order en, fr, ht, es, nothing else.
    void data_file_shape() {
        QFile file(":/texts/translations.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        QVERIFY(doc.isObject());
        const QJsonObject root = doc.object();
        QCOMPARE(root.size(), 129);
        for (auto it = root.begin(); it != root.end(); ++it) {
            QVERIFY2(it.value().isObject(), qPrintable(it.key()));
            // QJsonObject returns its keys sorted, so this compares which codes an entry has, not
            // the order they are written in. A fifth code or a missing one fails.
            QStringList codes = it.value().toObject().keys();
            codes.sort();
            QCOMPARE(codes, QStringList({"en", "es", "fr", "ht"}));
        }
    }
};

// Supplies main() with an application object and runs the class. The moc output is included below
// because a Q_OBJECT class declared in a .cpp file needs its meta-object code in the same
// translation unit.
QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
