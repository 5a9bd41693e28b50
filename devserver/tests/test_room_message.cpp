/*
 * Checks how RoomMessage::read turns the text of a room message into the few members the room acts
 * on. A row gives the text, whether it is a message at all, and the type, player id and cell
 * expected from it. The test also reads the text with QJsonDocument and wants the same verdict,
 * except in rows that mark the two readers as differing on purpose.
 */
#include "room_message.h"

#include <QJsonDocument>
#include <QTest>

using namespace devserver;

namespace {

// The first cell holds X and the others empty text, so board_of(3) gives ["X","",""].
QByteArray board_of(int cells) {
    QByteArray board = "[";
    for (int i = 0; i < cells; ++i)
        board += i ? ",\"\"" : "\"X\"";
    return board + "]";
}

// The brackets sit inside the message's own object, so the text is depth + 1 levels deep.
QByteArray nested(int depth) {
    return "{\"type\":\"move\",\"deep\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

}  // namespace

class TestRoomMessage : public QObject {
    Q_OBJECT
private slots:
    void reads_the_members_the_room_acts_on_data();
    void reads_the_members_the_room_acts_on();
};

void TestRoomMessage::reads_the_members_the_room_acts_on_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("has_type");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("user_id");
    QTest::addColumn<QJsonValue>("cell_index");
    QTest::addColumn<bool>("as_qt_reads_it");  // valid exactly when QJsonDocument finds an object
    // Undefined stands for a member that is absent, null for one that is there with a value of no
    // use; QJsonValue keeps the two apart in comparisons.
    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);

    QTest::newRow("the client's move, board and all")
        << "{\"type\":\"move\",\"cell_index\":1275,\"row\":25,\"col\":25,\"symbol\":2,\"board_state\":" + board_of(2500) +
               ",\"game_id\":41,\"player_id\":7}"
        << true << true << "move" << none << QJsonValue(1275) << true;
    QTest::newRow("join by number") << QByteArray("{\"userId\":12,\"username\":\"ana\"}") << true << false << ""
                                    << QJsonValue(12) << none << true;
    QTest::newRow("join by text, spaced") << QByteArray(" {\n \"userId\" : \"12\" }\r\n") << true << false << ""
                                          << QJsonValue("12") << none << true;
    QTest::newRow("escapes in name and value") << QByteArray("{\"\\u0074ype\":\"mo\\u0076e\",\"cell_\\u0069ndex\":3}")
                                               << true << true << "move" << none << QJsonValue(3) << true;
    // A plain text search would find type, userId and cell_index here, but they lie in a nested
    // object, a quoted text and a list.
    QTest::newRow("members inside other values are not the message's")
        << QByteArray("{\"data\":{\"type\":\"quit\",\"userId\":1},\"note\":\"\\\"type\\\":\\\"win\\\"\",\"list\":[{\"cell_index\":9}]}")
        << true << false << "" << none << none << true;
    // The member exists, so has_type is true, but its value is a list and type stays empty.
    QTest::newRow("a type that is no text") << QByteArray("{\"type\":[\"move\"]}") << true << true << "" << none << none
                                            << true;
    // A list cannot name a player, so it reads as null and not as undefined, which would mean no
    // userId was sent.
    QTest::newRow("a list for a player id") << QByteArray("{\"userId\":[7]}") << true << false << "" << null << none
                                            << true;
    QTest::newRow("fractional and text cells") << QByteArray("{\"type\":\"move\",\"cell_index\":3.5e0}") << true << true
                                               << "move" << none << QJsonValue(3.5) << true;
    QTest::newRow("null, true, false, empty members") << QByteArray("{\"a\":null,\"b\":true,\"c\":false,\"d\":{},\"e\":[]}")
                                                      << true << false << "" << none << none << true;
    // The object adds one level to the brackets, so this is exactly MAX_DEPTH levels and must
    // still be read.
    QTest::newRow("nested as far as allowed") << nested(RoomMessage::MAX_DEPTH - 1) << true << true << "move" << none
                                              << none << true;
    // Not one JSON object: no message.
    QTest::newRow("nested deeper than allowed") << nested(RoomMessage::MAX_DEPTH + 1) << false << false << "" << none
                                                << none << false;
    // Qt's reader has to agree on these: it either fails or, as with [1], finds something other
    // than an object. The texts serve as row names, except the empty one, which needs a name of
    // its own.
    for (const char *bad : {"", "[1]", "\"move\"", "{\"type\":\"move\",}", "{\"type\":\"move\"} x", "{\"type\" \"move\"}",
                            "{\"cell_index\":01}", "{\"cell_index\":-}", "{\"type\":\"mo", "{\"type\":\"\\u12\"}", "{\"a\":[1,]}",
                            "{\"a\":[1 2]}", "{\"a\":{\"b\"}}", "{\"a\":tru}", "{\"a\":nul}", "{type:\"move\"}",
                            "{\"a\":[}", "{\"a\":]}"})
        QTest::newRow(bad[0] ? bad : "empty") << QByteArray(bad) << false << false << "" << none << none << true;
    // What JSON does not allow, though Qt's reader lets it pass.
    for (const char *lenient : {"{\"cell_index\":1.}", "{\"type\":\"a\tb\"}", "{\"type\":\"\\x\"}"})
        QTest::newRow(lenient) << QByteArray(lenient) << false << false << "" << none << none << false;
}

void TestRoomMessage::reads_the_members_the_room_acts_on() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(bool, has_type);
    QFETCH(QString, type);
    QFETCH(QJsonValue, user_id);
    QFETCH(QJsonValue, cell_index);
    QFETCH(bool, as_qt_reads_it);
    const std::optional<RoomMessage> message = RoomMessage::read(text);
    QCOMPARE(message.has_value(), valid);
    if (as_qt_reads_it)
        QCOMPARE(message.has_value(), QJsonDocument::fromJson(text).isObject());
    // A refused text has no members to compare, and reading them through the empty optional would
    // be undefined.
    if (!message)
        return;
    QCOMPARE(message->has_type, has_type);
    QCOMPARE(message->type, type);
    QCOMPARE(message->user_id, user_id);
    QCOMPARE(message->cell_index, cell_index);
}

QTEST_MAIN(TestRoomMessage)
#include "test_room_message.moc"
