#pragma once

#include <QtGlobal>

// The room socket's own bounds. A WebSocket accepts messages of up to
// 2 GiB by default; the largest thing the room ever sends is a snapshot of
// a full board, well under this.
namespace room_limits {

// Incoming messages and frames over this close the room.
constexpr quint64 MAX_MESSAGE_BYTES = 256 * 1024;

}  // namespace room_limits
