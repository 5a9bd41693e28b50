#pragma once

#include <QJsonObject>
#include <QString>

// One entry of a stake list.
class PlayPrice {
public:
    qint64 id = 0;
    QString name;
    double price = 0.0;

    explicit PlayPrice(qint64 id = 0, QString name = {}, double price = 0.0)
        : id(id), name(std::move(name)), price(price) {}

    static PlayPrice from_dict(const QJsonObject &data);
    QJsonObject to_dict() const;
};
