#pragma once

#include <QtGlobal>

class QWebSocket;

// The room socket's own bounds. QWebSocket accepts messages of up to 2 GiB
// by default; the largest thing the room ever sends is a snapshot of a
// full board, well under this.
namespace room_limits {

constexpr quint64 MAX_MESSAGE_BYTES = 256 * 1024;

// Applies the bounds to a socket before it connects.
void apply(QWebSocket &socket);

}  // namespace room_limits
