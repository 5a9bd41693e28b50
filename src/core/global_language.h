#pragma once

#include <QObject>
#include <QString>

// The holder of the player's chosen language, hung at the root of the app's
// object tree under the name "GlobalLanguage". GlobalTranslations creates it
// on the first explicit choice; nothing in the client reads it back, it is
// there for whatever wants to look the choice up by name.
class GlobalLanguage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current_language READ current_language WRITE set_current_language)
public:
    static constexpr const char *OBJECT_NAME = "GlobalLanguage";

    explicit GlobalLanguage(QObject *parent = nullptr);

    QString current_language() const { return current_language_; }
    void set_current_language(const QString &code) { current_language_ = code; }

private:
    QString current_language_;
};
