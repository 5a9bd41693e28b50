#pragma once

#include <QJsonObject>
#include <QtGlobal>

// What the notices service may ask of the screen on display: whether it is
// showing a given ball-sort game right now (then that game's result notice
// needs no banner), and to take that notice: the screen shows the result
// itself. The game screen implements it.
class GameScreenInfo {
public:
    virtual ~GameScreenInfo() = default;
    virtual bool showing_game(qint64 game_id) const = 0;
    // `notice` is the service's record ("title", "body", "data").
    virtual void take_result_notice(const QJsonObject &notice) { (void)notice; }
};
