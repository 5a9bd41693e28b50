#pragma once

#include <QJsonObject>
#include <QString>

// One entry of a stake list.
class PlayPrice {
public:
    qint64 id = 0;
    QString name;
    double price = 0.0;

    explicit PlayPrice(qint64 price_id = 0, QString price_name = {}, double coins = 0.0)
        : id(price_id), name(std::move(price_name)), price(coins) {}

    static PlayPrice from_dict(const QJsonObject &data);
    QJsonObject to_dict() const;
};
