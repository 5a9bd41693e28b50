#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

// What a player reads on `root`: the text of every label and button under
// it that is not hidden, as "name: text" lines in the order the widgets
// were made, a message box's own text included. Widgets named in `except`
// are left out (the texts a screen takes from the shared, translated table).
inline QStringList shown_texts(QWidget *root, const QStringList &except = {}) {
    QStringList texts;
    if (!root) {
        return texts;
    }
    if (auto *box = qobject_cast<QMessageBox *>(root)) {
        texts.append(QStringLiteral("title: ") + box->windowTitle());
        texts.append(QStringLiteral("text: ") + box->text());
    }
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->isHidden() || except.contains(widget->objectName())) {
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            texts.append(label->objectName() + QStringLiteral(": ") + label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            texts.append(button->objectName() + QStringLiteral(": ") + button->text());
        }
    }
    return texts;
}
