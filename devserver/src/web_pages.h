#pragma once

#include "http_message.h"
#include "service_settings.h"

#include <QString>
#include <optional>

namespace devserver {

// The two HTML pages that the links the app hands out lead to: the
// download page the settings screen opens and the invitation page behind a
// player's referral link. Both only read the settings and the address;
// they touch no account and no database, and every text they echo is
// escaped, so a crafted link cannot put markup or script on the page.
class WebPages {
public:
    static constexpr const char *DOWNLOAD_PATH = "/download/tovikasu";
    static constexpr const char *JOIN_PATH = "/join";
    // Longer than any code the service hands out by far; a longer "code"
    // is not echoed at all.
    static constexpr int MAX_CODE_LENGTH = 64;

    static bool serves(const QString &path);
    // GET or HEAD of one of the pages; anything else is 405.
    static HttpResponseData answer(const HttpRequestData &request, const ServiceSettings &settings);

    static QString download_page(const ServiceSettings &settings);
    // `code` as taken from the address (decoded), absent when the address
    // has none.
    static QString join_page(const std::optional<QString> &code);

    // Text made safe for an HTML element's content or a quoted attribute.
    static QString escaped(const QString &text);
};

}  // namespace devserver
