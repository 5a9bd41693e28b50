#include "core/global_language.h"

GlobalLanguage::GlobalLanguage(QObject *parent) : QObject(parent)
{
    setObjectName(QString::fromLatin1(OBJECT_NAME));
}
