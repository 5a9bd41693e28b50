#include "payment_page.h"

namespace devserver {

namespace {

QString escaped(const QString &text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

const char *const STYLE =
    "body{font-family:sans-serif;background:#1d1033;color:#f2ecff;margin:0;padding:24px}"
    "main{max-width:420px;margin:0 auto}"
    ".demo{background:#ffd54a;color:#1d1033;padding:10px 12px;border-radius:8px;font-weight:bold}"
    "dl{display:grid;grid-template-columns:auto 1fr;gap:6px 12px}dt{color:#bba9dd}dd{margin:0}"
    "form{display:inline-block;margin:8px 8px 0 0}"
    "button{font-size:18px;padding:12px 28px;border-radius:8px;border:0;min-height:48px}"
    ".pay{background:#2fbf71;color:#fff}.cancel{background:#5a4a78;color:#fff}"
    ".note{margin-top:16px;padding:10px 12px;border-radius:8px;background:#2b1a4a}";

}  // namespace

QByteArray PaymentPage::render() const {
    QString status;
    switch (state) {
    case State::Open: status = QStringLiteral("Waiting for payment"); break;
    case State::Paid: status = QStringLiteral("Paid"); break;
    case State::Cancelled: status = QStringLiteral("Cancelled"); break;
    case State::Expired: status = QStringLiteral("Expired"); break;
    case State::Unknown: status = QStringLiteral("Unknown payment"); break;
    }
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>Test payment</title><style>");
    html += QLatin1String(STYLE);
    html += QStringLiteral("</style></head><body><main>\n"
                           "<p class=\"demo\">Development and demo page: no real money is taken "
                           "here, and Pay only simulates a completed payment.</p>\n"
                           "<h1>Test payment</h1>\n");
    if (state == State::Unknown) {
        html += QStringLiteral("<p>This payment link is not known. Start a deposit from the app.</p>\n");
    } else {
        html += QStringLiteral("<dl><dt>Amount</dt><dd>%1 coins</dd><dt>Reference</dt><dd>%2</dd>"
                               "<dt>Method</dt><dd>%3</dd><dt>Status</dt><dd>%4</dd></dl>\n")
                    .arg(escaped(amount_text), escaped(reference), escaped(method), escaped(status));
        if (state == State::Open) {
            html += QStringLiteral("<form method=\"post\" action=\"%1/pay\"><button class=\"pay\" "
                                   "type=\"submit\">Pay</button></form>"
                                   "<form method=\"post\" action=\"%1/cancel\"><button "
                                   "class=\"cancel\" type=\"submit\">Cancel</button></form>\n")
                        .arg(escaped(page_path));
        } else {
            html += QStringLiteral("<p>You can go back to the app.</p>\n");
        }
    }
    if (!note.isEmpty())
        html += QStringLiteral("<p class=\"note\">%1</p>\n").arg(escaped(note));
    html += QStringLiteral("</main></body></html>\n");
    return html.toUtf8();
}

}  // namespace devserver
