#pragma once

#include "core/local_text.h"

#include <span>

// The texts of the update card and the push channel, in the four
// languages; the services that show them read them through
// GlobalTranslations::t(notice_texts(), key, values).
std::span<const LocalText> notice_texts();
