// N sequential move POSTs to a real HTTPS server on loopback, through
// NetClient (one kept-open TLS connection; --mode keepalive) or through the
// same engine with a fresh connection and a full TLS handshake for every
// request (the one-shot HttpRequest, "Connection: close"; --mode fresh).
// One request goes first, untimed, so that a kept-open connection is open
// and the CA loaded before the clock starts: the figure is what a request
// costs, not the start of the program. Prints requests per second, the
// in-process time from `request` to the completion handler, and the
// client's CPU time per request.
//
//   bench_netclient --base https://127.0.0.1:PORT --ca ca.crt [--requests N] [--mode keepalive|fresh]
#include "core/config.h"
#include "core/global_session.h"
#include "core/http_request.h"
#include "core/net_client.h"

#include "process_cpu.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    int requests = 0;
    int failures = 0;
    double seconds = 0;
    double cpu = 0;
    std::vector<double> latency_ms;

    double rps() const { return seconds > 0 ? requests / seconds : 0; }
    double percentile(double p) const {
        if (latency_ms.empty()) {
            return 0;
        }
        std::vector<double> sorted = latency_ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
        return sorted[at];
    }
    void print(const char *name) const {
        std::printf("%s requests=%d failures=%d seconds=%.3f rps=%.1f latency_ms_p50=%.3f "
                    "latency_ms_p95=%.3f latency_ms_max=%.3f client_cpu_us_per_request=%.1f\n",
                    name, requests, failures, seconds, rps(), percentile(0.50), percentile(0.95),
                    percentile(1.0), requests ? cpu * 1e6 / requests : 0.0);
        std::fflush(stdout);
    }
};

// Runs `count` requests one after another, each sent from the completion
// of the one before, and answers when the last is in.
class Sequence {
public:
    using Send = std::function<void(std::function<void(bool ok)> done)>;

    Figures run(int count, const Send &send) {
        Figures f;
        f.requests = count;
        f.latency_ms.reserve(size_t(count));
        QEventLoop loop;
        QElapsedTimer wall;
        QElapsedTimer one;
        int sent = 0;
        std::function<void()> next = [&] {
            if (sent == count) {
                loop.quit();
                return;
            }
            ++sent;
            one.start();
            send([&](bool ok) {
                f.latency_ms.push_back(double(one.nsecsElapsed()) / 1e6);
                f.failures += ok ? 0 : 1;
                next();
            });
        };
        const double cpu_before = own_cpu_seconds();
        wall.start();
        QTimer::singleShot(0, &loop, next);
        loop.exec();
        f.seconds = double(wall.nsecsElapsed()) / 1e9;
        f.cpu = own_cpu_seconds() - cpu_before;
        return f;
    }
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"base", "Base address of the server.", "url"});
    args.addOption({"ca", "CA certificate (PEM) the server's certificate is signed by.", "file"});
    args.addOption({"requests", "Requests per measurement.", "n", "2000"});
    args.addOption({"mode", "keepalive (NetClient) or fresh (a new connection per request).", "mode", "keepalive"});
    args.process(app);
    const QString base = args.value("base");
    const QString ca_path = args.value("ca");
    const int requests = args.value("requests").toInt();
    const QString mode = args.value("mode");
    if (base.isEmpty() || ca_path.isEmpty() || requests <= 0 ||
        (mode != QLatin1String("keepalive") && mode != QLatin1String("fresh"))) {
        args.showHelp(2);
    }

    QTemporaryDir data;
    ConfigSettings settings;
    settings.use_ssl = true;
    settings.debug_build = true;  // the base address comes from TOVI_API_BASE
    settings.pinned_ca_path = ca_path;
    Config config(settings, [base](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? base : QString();
    });
    GlobalSession session(data.path(), QStringLiteral("bench"));
    session.set_auth_token(QStringLiteral("bench-token"));
    const auto ca = config._pinned_ca();
    if (!ca) {
        std::fprintf(stderr, "cannot read the CA certificate\n");
        return 2;
    }

    const QString move_path = QStringLiteral("/ball-sort/game/1/move");
    const QJsonObject move{{QStringLiteral("from_tube"), 0}, {QStringLiteral("to_tube"), 2}};

    if (mode == QLatin1String("keepalive")) {
        NetClient client(config, session);
        const Sequence::Send send = [&](std::function<void(bool)> done) {
            client.request(QStringLiteral("POST"), move_path, move, false,
                           [done](const QJsonObject &reply) {
                               done(reply.value(QLatin1StringView("success")).toBool());
                           });
        };
        if (Sequence().run(1, send).failures != 0) {
            std::fprintf(stderr, "the first request failed\n");
            return 1;
        }
        const Figures keep_alive = Sequence().run(requests, send);
        keep_alive.print("netclient_keepalive");
        return keep_alive.failures == 0 ? 0 : 1;
    }

    const QString url = config.get_api_url(move_path);
    const QByteArray body = QJsonDocument(move).toJson(QJsonDocument::Compact);
    const QStringList headers{QStringLiteral("Content-Type: application/json"),
                              QStringLiteral("Authorization: Bearer bench-token")};
    const Sequence::Send send = [&](std::function<void(bool)> done) {
        auto *request = new HttpRequest(&app);
        config.configure_http_request(*request);
        QObject::connect(request, &HttpRequest::request_completed, request,
                         [request, done](int result, int status, const QStringList &, const QByteArray &reply) {
                             request->deleteLater();
                             const bool ok = result == HttpRequest::RESULT_SUCCESS && status == 200 &&
                                             QJsonDocument::fromJson(reply).object().value("success").toBool();
                             done(ok);
                         });
        if (request->request(url, headers, HttpRequest::Method::POST, body) != HttpRequest::OK) {
            request->deleteLater();
            done(false);
        }
    };
    if (Sequence().run(1, send).failures != 0) {
        std::fprintf(stderr, "the first request failed\n");
        return 1;
    }
    const Figures fresh = Sequence().run(requests, send);
    fresh.print("engine_fresh_tls");
    return fresh.failures == 0 ? 0 : 1;
}
