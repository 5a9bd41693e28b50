#pragma once

#include "screen/screen_base.h"

#include <QJsonArray>

class QLabel;
class ScrollingList;
class ServiceRequest;
struct HistoryItem;
struct ServiceReply;

// Every movement of the player's coins as the service records it, newest
// first, under both balances as the history reply gives them. It only
// reads: the balance lines never change the session's record.
class HistoryPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::HISTORY;

    explicit HistoryPage(AppContext &context, QWidget *parent = nullptr);

    QJsonArray transactions;

    // Shows a history reply (what the request's answer goes through).
    void show_reply(const ServiceReply &reply);

private:
    void _build();
    void _rebuild_list();
    QWidget *_make_item(const HistoryItem &item);

    QLabel *played_label_ = nullptr;
    QLabel *real_label_ = nullptr;
    ScrollingList *list_ = nullptr;
    ServiceRequest *history_request_ = nullptr;
};
