#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace devserver {

// The members of a room message the room acts on, read without building
// the rest: a client's move carries its whole board (2500 cells, some ten
// kilobytes), which the room never reads. The text must still be exactly
// one JSON object, checked in full; anything else is no message.
struct RoomMessage {
    bool has_type = false;
    QString type;
    // As the message gives them: a number or a string, or undefined.
    QJsonValue user_id = QJsonValue(QJsonValue::Undefined);
    QJsonValue cell_index = QJsonValue(QJsonValue::Undefined);

    // Nesting deeper than this is refused rather than followed.
    static constexpr int MAX_DEPTH = 64;
    static std::optional<RoomMessage> read(QByteArrayView utf8);
};

}  // namespace devserver
