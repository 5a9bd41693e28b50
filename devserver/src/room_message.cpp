/*
 * Checks that a text is exactly one JSON object and picks out three of its members. One cursor
 * moves forward over the bytes: message() walks the outer object, skip_value() steps over each
 * member's value, and only the wanted slices go through Qt's JSON parser in decode(). A failed
 * step ends the whole read with nullopt, so a half-read message is not returned.
 */
#include "room_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <cstring>
#include <vector>

namespace devserver {

namespace {

// Points into the caller's bytes without owning them. The cursor is used up by one message() call.
class Reader {
public:
    explicit Reader(QByteArrayView text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<RoomMessage> message() {
        RoomMessage message;
        space();
        if (!take('{'))
            return std::nullopt;
        space();
        // An empty object is a valid message: it returns with has_type false and both values
        // undefined.
        if (!take('}')) {
            for (;;) {
                space();
                const char *key_start = p_;
                if (!skip_string())
                    return std::nullopt;
                const QByteArrayView key(key_start, p_ - key_start);
                space();
                if (!take(':'))
                    return std::nullopt;
                space();
                const char *value_start = p_;
                if (!skip_value())
                    return std::nullopt;
                const QByteArrayView value(value_start, p_ - value_start);
                // Only the few members the room reads are decoded; a key
                // written with escapes is decoded to be compared.
                const bool plain_key = !key.contains('\\');
                // The key slice still has its quotes: "type" with them is 6 bytes, and sliced(1,
                // 4) leaves the name. When a name occurs twice, the later value wins.
                const QString name = plain_key ? QString::fromUtf8(key.sliced(1, key.size() - 2)) : decode(key).toString();
                if (name == QLatin1String("type")) {
                    // Set whatever the value's kind: {"type":5} gives has_type true with an empty
                    // type, so it differs from a message without the member.
                    message.has_type = true;
                    const QJsonValue decoded = decode(value);
                    message.type = decoded.isString() ? decoded.toString() : QString();
                } else if (name == QLatin1String("userId")) {
                    message.user_id = decode(value);
                } else if (name == QLatin1String("cell_index")) {
                    message.cell_index = decode(value);
                }
                space();
                if (take('}'))
                    break;
                if (!take(','))
                    return std::nullopt;
            }
        }
        // Only whitespace may follow the closing brace; {} x is refused here.
        space();
        if (p_ != end_)
            return std::nullopt;
        return message;
    }

private:
    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    // Matches a prefix only: for truex it stops before the x, which the caller then refuses as
    // neither comma nor closing bracket.
    bool skip_literal(const char *word) {
        const size_t n = std::strlen(word);
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            return false;
        p_ += n;
        return true;
    }
    bool skip_string() {
        if (!take('"'))
            return false;
        while (p_ < end_) {
            // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and
            // fail the control character test below.
            const unsigned char c = static_cast<unsigned char>(*p_++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (p_ == end_)
                return false;
            // strchr also finds its string's terminating zero, so a zero byte after the backslash
            // needs its own test.
            const char e = *p_++;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++p_)
                    if (p_ == end_ || !std::isxdigit(static_cast<unsigned char>(*p_)))
                        return false;
            } else if (e == '\0' || !std::strchr("\"\\/bfnrt", e)) {
                return false;
            }
        }
        return false;
    }
    bool digits() {
        const char *start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ > start;
    }
    bool skip_number() {
        take('-');
        // For 01 only the 0 is taken and the number ends there; the caller then meets the 1 and
        // refuses it.
        if (take('0')) {
            // no leading zeros
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }
    // One value of any kind, nested ones included, without recursion.
    bool skip_value() {
        std::vector<char> open;  // '[' or '{' still to close
        for (;;) {
            space();
            if (p_ == end_)
                return false;
            const char c = *p_;
            if (c == '[' || c == '{') {
                // Counts containers within this value, not the outer object: 64 may be open at
                // once, and the 65th is refused.
                if (open.size() >= size_t(RoomMessage::MAX_DEPTH))
                    return false;
                open.push_back(c);
                ++p_;
                space();
                // An empty container is already a complete value, so it goes straight to the
                // closing loop below.
                if (take(c == '[' ? ']' : '}')) {
                    open.pop_back();
                } else {
                    // Moves past the first key and colon, so that the next round starts at a value
                    // in objects and lists alike.
                    if (c == '{' && !member_head())
                        return false;
                    continue;
                }
            } else if (c == '"') {
                if (!skip_string())
                    return false;
            } else if (c == 't') {
                if (!skip_literal("true"))
                    return false;
            } else if (c == 'f') {
                if (!skip_literal("false"))
                    return false;
            } else if (c == 'n') {
                if (!skip_literal("null"))
                    return false;
            } else if (!skip_number()) {
                return false;
            }
            // After a value: close what ends here, or go on to the next item.
            for (;;) {
                // For [1,[2]] the inner bracket closes after the 2, the outer one on the next
                // turn, and the empty stack then ends the value.
                if (open.empty())
                    return true;
                space();
                const char close = open.back() == '[' ? ']' : '}';
                if (take(close)) {
                    open.pop_back();
                    continue;
                }
                // After a comma a value must follow: in [1,] the next round finds the bracket,
                // which starts no value, and fails.
                if (!take(','))
                    return false;
                if (open.back() == '{' && !member_head())
                    return false;
                break;
            }
        }
    }
    // `"key":` inside an object being skipped.
    bool member_head() {
        space();
        if (!skip_string())
            return false;
        space();
        return take(':');
    }
    // A scalar value (or key) decoded as JSON would read it.
    static QJsonValue decode(QByteArrayView value) {
        if (value.isEmpty())
            return QJsonValue(QJsonValue::Undefined);
        // A list or an object where a name or a number belongs reads as
        // null: present, and of no use.
        if (value.front() == '[' || value.front() == '{')
            return QJsonValue(QJsonValue::Null);
        // QJsonDocument holds only an array or an object at the top, so a bare scalar is wrapped
        // in a list and taken out again.
        const QByteArray wrapped = "[" + value.toByteArray() + "]";
        const QJsonDocument document = QJsonDocument::fromJson(wrapped);
        return document.isArray() && !document.array().isEmpty() ? document.array().at(0)
                                                                 : QJsonValue(QJsonValue::Undefined);
    }

    const char *p_;
    const char *end_;
};

}  // namespace

// The result holds its own copies, so the bytes need to outlive only this call.
std::optional<RoomMessage> RoomMessage::read(QByteArrayView utf8) { return Reader(utf8).message(); }

}  // namespace devserver
