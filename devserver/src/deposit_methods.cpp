/*
 * Builds the catalogue of ways to pay in and answers which of them a country is offered. A
 * catalogue comes either from the built-in set or from a JSON file; the file is checked member by
 * member and turned down whole at the first unfit one. Decimal amounts from the file become
 * integers on the way in, so code further on compares and divides whole numbers. Countries pass
 * through the catalogue as two capital letters, with the empty string for unknown, and two static
 * helpers bring request text and stored account data into that form.
 */
#include "deposit_methods.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace devserver {

namespace {

// Upper bound on a decimal read from the file, before scaling. Even at a scale of 1e6 the product
// stays at or below 1e15, under 2^53, where a double still holds whole numbers exactly.
constexpr double MAX_COINS = 1e9;

// Country names as accounts carry them (registration sends a name).
const QHash<QString, QString> &country_names() {
    // Built once, on the first call. Keys must be in lower case, because country_of_account lowers
    // its text before the lookup; a key with a capital would not be found.
    static const QHash<QString, QString> names{
        {QStringLiteral("united states"), QStringLiteral("US")},
        {QStringLiteral("usa"), QStringLiteral("US")},
        {QStringLiteral("canada"), QStringLiteral("CA")},
        {QStringLiteral("mexico"), QStringLiteral("MX")},
        {QStringLiteral("brazil"), QStringLiteral("BR")},
        {QStringLiteral("brésil"), QStringLiteral("BR")},
        {QStringLiteral("chile"), QStringLiteral("CL")},
        {QStringLiteral("chili"), QStringLiteral("CL")},
        {QStringLiteral("haiti"), QStringLiteral("HT")},
        {QStringLiteral("haïti"), QStringLiteral("HT")},
        {QStringLiteral("ayiti"), QStringLiteral("HT")},
        {QStringLiteral("dominican republic"), QStringLiteral("DO")},
        {QStringLiteral("république dominicaine"), QStringLiteral("DO")},
        {QStringLiteral("france"), QStringLiteral("FR")},
        {QStringLiteral("spain"), QStringLiteral("ES")},
        {QStringLiteral("colombia"), QStringLiteral("CO")},
    };
    return names;
}

// Dial prefixes that name one country; "+1" names several and decides nothing.
const QHash<QString, QString> &dial_prefixes() {
    static const QHash<QString, QString> prefixes{
        {QStringLiteral("+509"), QStringLiteral("HT")}, {QStringLiteral("+1809"), QStringLiteral("DO")},
        {QStringLiteral("+1829"), QStringLiteral("DO")}, {QStringLiteral("+1849"), QStringLiteral("DO")},
        {QStringLiteral("+52"), QStringLiteral("MX")},  {QStringLiteral("+55"), QStringLiteral("BR")},
        {QStringLiteral("+56"), QStringLiteral("CL")},  {QStringLiteral("+33"), QStringLiteral("FR")},
    };
    return prefixes;
}

// Checks the form only, not whether such a country exists: "ZZ" passes. Lower case fails, so
// callers that accept it convert first.
bool two_letters(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2}$"));
    return pattern.match(text).hasMatch();
}

// The texts arrive as UTF-8 literals. The display name needs fromUtf8 because of its middle dot,
// which fromLatin1 would turn into two characters.
DepositMethod crypto(const char *name, const char *display, DepositMethod::Flow flow,
                     const char *instructions) {
    DepositMethod method;
    method.name = QString::fromLatin1(name);
    method.display_name = QString::fromUtf8(display);
    method.method_type = QStringLiteral("crypto");
    method.flow = flow;
    method.currency = QStringLiteral("USDT");
    // Nothing here reaches a real chain: the network says so, and the
    // addresses are of a form no wallet accepts.
    method.network = QStringLiteral("TRC20-testnet");
    method.instructions = QString::fromUtf8(instructions);
    // 10,000 hundredths are 100 coins per unit. The smallest deposit of 100 coins is therefore
    // worth exactly one unit, the same as minimum_micros, and the largest of 100,000 coins is
    // worth 1,000 units. Changing the rate alone would pull these limits apart.
    method.rate_cents = 100 * 100;
    method.minimum_micros = 1'000'000;
    method.minimum_cents = 100 * 100;
    method.maximum_cents = 100'000 * 100;
    return method;
}

// Turns a JSON number into a whole count of 1/scale parts, or nullopt when it is not a number, is
// negative, is too large or has more decimals than the scale holds. Despite its name it also
// serves millionths, with a scale of 1e6.
std::optional<qint64> whole_hundredths(const QJsonValue &value, double scale) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > MAX_COINS)
        return std::nullopt;
    const double scaled = std::round(number * scale);
    // The tolerance absorbs binary rounding, not extra digits. At scale 100, 12.34 lands within
    // 1e-6 of 1234 and passes, while 12.345 gives 1234.5, is half a step away from 1235 and is
    // refused.
    if (std::fabs(number * scale - scaled) > 1e-6)
        return std::nullopt;
    return static_cast<qint64>(scaled);
}

}  // namespace

// With an unknown country ("") only methods without a country list match, since a list holds
// two-letter codes.
bool DepositMethod::offered_in(const QString &country) const {
    return countries.isEmpty() || countries.contains(country);
}

// The order of the list is the order in which offered_in returns the methods. The mobile and card
// entries keep Flow::External and the zero crypto fields of the struct, so is_crypto() is false
// for them.
DepositMethods DepositMethods::defaults() {
    DepositMethods catalogue;
    DepositMethod mobile;
    mobile.name = QStringLiteral("mobile_wallet");
    mobile.display_name = QStringLiteral("Mobile Wallet");
    mobile.method_type = QStringLiteral("mobile_money");
    mobile.countries = {QStringLiteral("HT"), QStringLiteral("DO")};
    mobile.minimum_cents = 5 * 100;
    mobile.maximum_cents = 5000 * 100;
    DepositMethod card;
    card.name = QStringLiteral("bank_card");
    card.display_name = QStringLiteral("Bank Card");
    card.method_type = QStringLiteral("card");
    card.minimum_cents = 5 * 100;
    card.maximum_cents = 10'000 * 100;
    catalogue.methods_ = {
        mobile,
        card,
        crypto("crypto_address", "USDT · personal address (test network)",
               DepositMethod::Flow::Address, ""),
        crypto("crypto_exact", "USDT · exact amount (test network)", DepositMethod::Flow::Intent, ""),
        crypto("crypto_hash", "USDT · transaction hash (test network)", DepositMethod::Flow::Hash,
               "Test network only: send to the address above, then paste the transaction hash. "
               "It is credited after review."),
    };
    return catalogue;
}

// Reads the whole catalogue or nothing: the first unfit entry ends it with nullopt and a reason in
// *error, which must point to a string. On success *error is left untouched.
std::optional<DepositMethods> DepositMethods::from_json(const QByteArray &json, QString *error) {
    auto fail = [&](const QString &why) -> std::optional<DepositMethods> {
        *error = why;
        return std::nullopt;
    };
    // Text that is not JSON yields an empty document, whose "methods" is undefined, so it ends in
    // the same refusal as a missing or empty list.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue list = document.object().value(QStringLiteral("methods"));
    if (!list.isArray() || list.toArray().isEmpty())
        return fail(QStringLiteral("the file must hold {\"methods\": [...]} with at least one method"));
    static const QRegularExpression name_pattern(QStringLiteral("^[a-z0-9_-]{1,40}$"));
    static const QHash<QString, DepositMethod::Flow> flows{
        {QStringLiteral("address"), DepositMethod::Flow::Address},
        {QStringLiteral("intent"), DepositMethod::Flow::Intent},
        {QStringLiteral("hash"), DepositMethod::Flow::Hash},
    };
    DepositMethods catalogue;
    QSet<QString> names;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject o = entry.toObject();
        DepositMethod method;
        method.name = o.value(QStringLiteral("name")).toString();
        // An entry that is not an object reads as an empty one, has an empty name and is refused
        // here too.
        if (!name_pattern.match(method.name).hasMatch())
            return fail(QStringLiteral("a method name must be 1 to 40 of a-z, 0-9, _ and -"));
        // find() returns the first match by name, so a second entry of the same name could not be
        // reached; it is refused instead.
        if (names.contains(method.name))
            return fail(QStringLiteral("method %1 is listed twice").arg(method.name));
        names.insert(method.name);
        const QString where = QStringLiteral("method %1: ").arg(method.name);
        method.display_name = o.value(QStringLiteral("display_name")).toString(method.name);
        method.method_type = o.value(QStringLiteral("method_type")).toString();
        // Without "countries" the loop does not run, and the empty list means the method is
        // offered everywhere.
        for (const QJsonValue &country : o.value(QStringLiteral("countries")).toArray()) {
            const QString code = country.toString();
            if (!two_letters(code))
                return fail(where + QStringLiteral("countries are two capital letters"));
            method.countries << code;
        }
        const auto minimum = whole_hundredths(o.value(QStringLiteral("minimum_deposit")), 100);
        const auto maximum = whole_hundredths(o.value(QStringLiteral("maximum_deposit")), 100);
        // The minimum must be above zero and may equal the maximum, which gives a fixed-price
        // method.
        if (!minimum || !maximum || *minimum <= 0 || *maximum < *minimum)
            return fail(where + QStringLiteral("needs 0 < minimum_deposit <= maximum_deposit"));
        method.minimum_cents = *minimum;
        method.maximum_cents = *maximum;
        const bool is_crypto = method.method_type == QLatin1String("crypto");
        // Any type other than "crypto" is taken as a payment page and keeps Flow::External; the
        // crypto members of such an entry are not read. Each name in `flows` stands for another
        // flow, so this test agrees with DepositMethod::is_crypto().
        if (!is_crypto) {
            catalogue.methods_ << method;
            continue;
        }
        const QString flow = o.value(QStringLiteral("flow")).toString();
        if (!flows.contains(flow))
            return fail(where + QStringLiteral("a crypto method needs a flow: address, intent or hash"));
        method.flow = flows.value(flow);
        method.currency = o.value(QStringLiteral("currency")).toString(QStringLiteral("USDT"));
        method.network = o.value(QStringLiteral("network")).toString();
        method.instructions = o.value(QStringLiteral("instructions")).toString();
        const auto rate = whole_hundredths(o.value(QStringLiteral("exchange_rate")), 100);
        // Zero has to be refused: the rate is a divisor when deposits are priced in crypto.
        if (!rate || *rate <= 0)
            return fail(where + QStringLiteral("exchange_rate must be above 0, in coins per unit"));
        method.rate_cents = *rate;
        // Only an absent member becomes 0; null or a text counts as present and is refused below.
        // The scale of 1e6 turns 0.5 into 500,000 millionths.
        const auto minimum_crypto =
            whole_hundredths(o.value(QStringLiteral("minimum_crypto")).isUndefined()
                                 ? QJsonValue(0.0)
                                 : o.value(QStringLiteral("minimum_crypto")),
                             1e6);
        if (!minimum_crypto)
            return fail(where + QStringLiteral("minimum_crypto has at most six decimals"));
        method.minimum_micros = *minimum_crypto;
        // A missing value, or one that is not a whole number, falls back to 30 before the range
        // check.
        method.intent_minutes = o.value(QStringLiteral("expires_in_minutes")).toInt(30);
        if (method.intent_minutes < 1 || method.intent_minutes > 24 * 60)
            return fail(where + QStringLiteral("expires_in_minutes runs from 1 to 1440"));
        catalogue.methods_ << method;
    }
    return catalogue;
}

QList<DepositMethod> DepositMethods::offered_in(const QString &country) const {
    QList<DepositMethod> offered;
    for (const DepositMethod &method : methods_)
        if (method.offered_in(country))
            offered << method;
    return offered;
}

// The pointer refers into this catalogue's own list: it ends with the catalogue and must not be
// kept across an assignment to it.
const DepositMethod *DepositMethods::find(const QString &name) const {
    for (const DepositMethod &method : methods_)
        if (method.name == name)
            return &method;
    return nullptr;
}

// Tries the stored country as a code, then as a name, then the dial prefix: "us" gives US, "Haïti"
// gives HT, and an empty country with "+509" gives HT.
QString DepositMethods::country_of_account(const QString &country, const QString &dial_code) {
    const QString trimmed = country.trimmed();
    // The size is tested on the original text because upper-casing can lengthen it: "ß" becomes
    // "SS", which would otherwise pass for a code.
    if (two_letters(trimmed.toUpper()) && trimmed.size() == 2)
        return trimmed.toUpper();
    const QString named = country_names().value(trimmed.toLower());
    if (!named.isEmpty())
        return named;
    // The dial code has to equal a key as a whole. "+1809" gives DO, while "+1" finds nothing and
    // yields an empty string.
    return dial_prefixes().value(dial_code.trimmed());
}

// " ht " becomes "HT" and blank text becomes "", which is a valid answer; nullopt is kept for text
// that is neither, such as "HTI".
std::optional<QString> DepositMethods::normalise_country(const QString &text) {
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty() || two_letters(code))
        return code;
    return std::nullopt;
}

}  // namespace devserver
