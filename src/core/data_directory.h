#pragma once

#include <QString>

// The app's data directory holds the session, the saved sign-in name (an
// e-mail or a phone) and the push token: it and everything in it belong to
// the user running the app alone.
namespace data_directory {

// Called once at start, before anything is written there: makes the
// directory if needed, keeps it and every file in it to its owner, makes
// every file this process creates from now on owner-only, and removes the
// temporary copies of the session file that a save cut short (the app
// killed mid-write) left behind. False, with a console line, when the
// directory cannot be made private.
bool prepare(const QString &dir);

// A leftover temporary copy of the session file, by its name.
bool is_session_leftover(const QString &file_name);

}  // namespace data_directory
