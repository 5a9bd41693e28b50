// The strongest plain-library baseline for the keep-alive channel: one
// libcurl easy handle sending N move POSTs one after another over one
// reused TLS connection. The first request (connect and handshake) is not
// timed, so the figure is the cost of a request on a connection already
// open, as NetClient's is.
//
//   libcurl_loop URL CA_FILE N
//
// Prints: libcurl requests=N failures=F connections=C seconds=S rps=R
//         client_cpu_us_per_request=U (user + system, as bench_netclient's)
//
// Built with LIBCURL_LOOP_QT_JSON (and Qt Core), it also reads each reply
// as NetClient hands it out, a QJsonObject made by QJsonDocument, and
// names itself libcurl_qt_json: the same work per request on both sides.
#include "../process_cpu.h"

#include <curl/curl.h>

#ifdef LIBCURL_LOOP_QT_JSON
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

size_t collect(char *data, size_t size, size_t count, void *user) {
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL CA_FILE N\n", argv[0]);
        return 2;
    }
    const char *url = argv[1];
    const char *ca = argv[2];
    const long requests = std::strtol(argv[3], nullptr, 10);
    if (requests <= 0) {
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL *curl = curl_easy_init();
    if (!curl) {
        return 2;
    }
    static const char body[] = "{\"from_tube\":0,\"to_tube\":2}";
    curl_slist *headers = nullptr;
    // The same head as NetClient's, byte for byte: without this libcurl
    // adds "Accept: */*" of its own.
    headers = curl_slist_append(headers, "Accept:");
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Connection: keep-alive");
    headers = curl_slist_append(headers, "Authorization: Bearer bench-token");
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(sizeof body - 1));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);

    // One request that checks it all works and leaves the connection open.
    long failures = 0;
    long connections = 0;
    auto one = [&] {
        reply.clear();
        long status = 0;
        long connects = 0;
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
        connections += connects;
#ifdef LIBCURL_LOOP_QT_JSON
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(reply.data(), qsizetype(reply.size())));
        const bool success = doc.object().value(QLatin1StringView("success")).toBool();
#else
        const bool success = reply.find("\"success\":true") != std::string::npos;
#endif
        if (code != CURLE_OK || status != 200 || !success) {
            ++failures;
        }
    };
    one();
    if (failures != 0) {
        std::fprintf(stderr, "the first request failed\n");
        return 1;
    }
    connections = 0;
    const double cpu_before = own_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < requests; ++i) {
        one();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = own_cpu_seconds() - cpu_before;
#ifdef LIBCURL_LOOP_QT_JSON
    const char *name = "libcurl_qt_json";
#else
    const char *name = "libcurl";
#endif
    std::printf("%s requests=%ld failures=%ld connections=%ld seconds=%.3f rps=%.1f "
                "client_cpu_us_per_request=%.1f\n",
                name, requests, failures, connections, seconds, double(requests) / seconds,
                cpu * 1e6 / double(requests));
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    return failures == 0 ? 0 : 1;
}
