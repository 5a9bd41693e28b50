/*
 * Caps whole messages and single frames of a QWebSocket at the same size.
 */
#include "match/room_limits.h"

#include <QWebSocket>

namespace room_limits {

void apply(QWebSocket &socket) {
    socket.setMaxAllowedIncomingMessageSize(MAX_MESSAGE_BYTES);
    socket.setMaxAllowedIncomingFrameSize(MAX_MESSAGE_BYTES);
}

}  // namespace room_limits
