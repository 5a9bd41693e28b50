#include "models/play_price.h"

#include "core/json_util.h"

PlayPrice PlayPrice::from_dict(const QJsonObject &data) {
    return PlayPrice(json_util::integer(data.value(QStringLiteral("id"))),
                     json_util::text(data.value(QStringLiteral("name"))),
                     json_util::real(data.value(QStringLiteral("price"))));
}

QJsonObject PlayPrice::to_dict() const {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("price"), price}};
}
