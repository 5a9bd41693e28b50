#pragma once

#include <QString>

namespace devserver {

// What one player may see of another. Accounts are named by their e-mail
// address, and an address is a way to reach (or phish) a person, so every
// reply that names another player sends it through here: the owner sees
// their own name whole, everyone else a masked address.
//
// The masked form keeps the first one or two characters of the local
// part, "**" and, for longer local parts, its last character
// ("alice@example.com" becomes "al**e@example.com"). It is a fixed point
// of the client's own masking, so a client that masks again shows it
// unchanged. Names without an "@" (the practice opponent) stay as they are.
QString public_name(qint64 viewer_id, qint64 subject_id, const QString &username);

// The masked form alone, for replies that have no viewer (a public list).
QString masked_email(const QString &username);

}  // namespace devserver
