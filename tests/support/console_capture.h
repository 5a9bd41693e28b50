#pragma once

#include <QStringList>
#include <QtGlobal>

// Captures the app's console lines (Qt messages) while it lives, so a test
// can check what was written; lines still reach the test log.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const;
    QStringList errors() const;  // warnings and critical messages
    bool contains(const QString &line) const { return lines().contains(line); }
    bool any_contains(const QString &fragment) const;
    void clear();

private:
    QtMessageHandler previous_ = nullptr;
};
