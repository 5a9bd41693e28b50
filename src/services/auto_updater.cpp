#include "services/auto_updater.h"

#include "core/config.h"
#include "core/console.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "core/service_request.h"
#include "platform/content_packages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>

AutoUpdater::AutoUpdater(Config &config, ContentPackages &packages, QString data_dir, QObject *parent)
    : QObject(parent), config_(config), packages_(packages), data_dir_(std::move(data_dir)) {
    // Anonymous, and not limited: each tick sends its own check.
    version_check_ = new ServiceRequest(config_, nullptr, this);
    version_check_->set_sends_token(false);
    check_timer_.setInterval(int(CHECK_INTERVAL * 1000.0));
    connect(&check_timer_, &QTimer::timeout, this, &AutoUpdater::check);
    first_check_timer_.setSingleShot(true);
    first_check_timer_.setInterval(int(FIRST_CHECK_SECONDS * 1000.0));
    connect(&first_check_timer_, &QTimer::timeout, this, &AutoUpdater::check);
}

AutoUpdater::~AutoUpdater() = default;

QString AutoUpdater::patch_path() const { return QDir(data_dir_).filePath(QString::fromLatin1(PATCH_FILE)); }

void AutoUpdater::start() {
    // A patch is in force only for the run that applied it, and a download
    // cut short by a kill leaves its partial copy beside the file.
    _delete_patch_file();
    const QStringList leftovers = QDir(data_dir_).entryList(
        {QString::fromLatin1(PATCH_FILE) + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : leftovers) {
        QFile::remove(QDir(data_dir_).filePath(name));
    }
    check_timer_.start();
    first_check_timer_.start();
}

void AutoUpdater::stop() {
    check_timer_.stop();
    first_check_timer_.stop();
    if (download_) {
        // Dropping the request drops its unfinished file with it.
        download_->cancel_request();
        download_->deleteLater();
        download_ = nullptr;
    }
}

void AutoUpdater::watch_close_of(QObject &window) { window.installEventFilter(this); }

bool AutoUpdater::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close) {
        stop();
    }
    return QObject::eventFilter(watched, event);
}

void AutoUpdater::check() {
    if (is_downloading()) {
        return;
    }
    const bool sent = version_check_->get(QStringLiteral("/version"), [this](const ServiceReply &reply) {
        if (reply.sent) {
            _on_version_reply(reply);
        }
    });
    if (!sent) {
        console::error(QStringLiteral("❌ Auto-updater: Failed to check version"));
        emit check_finished();
    }
}

void AutoUpdater::_on_version_reply(const ServiceReply &reply) {
    if (reply.ok() && reply.is_object() && reply.object.contains(QLatin1String("current_version"))) {
        const QJsonObject &answer = reply.object;
        const QString version = json_util::text(answer.value(QLatin1String("current_version")));
        if (version != config_.CURRENT_VERSION) {
            if (answer.value(QLatin1String("patch_available")).toBool(false) != true) {
                console::print(QStringLiteral("📦 New version available but no patch yet: ") + version);
            } else if (answer.contains(QLatin1String("patch_url"))) {
                _download(json_util::text(answer.value(QLatin1String("patch_url"))),
                          json_util::text(answer.value(QLatin1String("patch_hash"))), version);
            }
        }
    }
    emit check_finished();
}

void AutoUpdater::_download(const QString &url, const QString &hash, const QString &version) {
    if (is_downloading()) {
        return;
    }
    _delete_patch_file();
    auto *request = new HttpRequest(this);
    // The system store on purpose (see the class comment); no time-out, as
    // a patch on a slow line may take long, but the close request ends it.
    request->set_tls_options(TlsClientOptions{});
    request->set_accept_gzip(false);
    request->set_download_file(patch_path());
    connect(request, &HttpRequest::request_completed, this,
            [this](int result, int status, const QStringList &, const QByteArray &) {
                _on_download_done(result, status);
            });
    download_ = request;
    pending_hash_ = hash;
    pending_version_ = version;
    if (request->request(url) != HttpRequest::OK) {
        download_ = nullptr;
        delete request;
        console::error(QStringLiteral("❌ Failed to start patch download"));
        emit download_finished(false);
    }
}

void AutoUpdater::_on_download_done(int result, int status) {
    if (download_) {
        download_->deleteLater();
        download_ = nullptr;
    }
    if (result != HttpRequest::RESULT_SUCCESS || status != 200) {
        console::error(QStringLiteral("❌ Patch download failed"));
        _delete_patch_file();
        emit download_finished(false);
        return;
    }
    QFile file(patch_path());
    if (!file.exists()) {
        console::error(QStringLiteral("❌ Patch file not found after download"));
        emit download_finished(false);
        return;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        file.close();
    }
    // An unverified patch is never applied.
    if (pending_hash_.isEmpty()) {
        _delete_patch_file();
        emit download_finished(false);
        return;
    }
    // The comparison is exact: the service names the hash in lower case, and
    // anything else is not the patch it vouched for.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (bytes.isEmpty() || QString::fromLatin1(digest) != pending_hash_) {
        console::error(QStringLiteral("❌ Patch verification failed - hash mismatch"));
        _delete_patch_file();
        emit download_finished(false);
        return;
    }
    // The very bytes just verified are the ones mapped.
    if (packages_.load_data(std::move(bytes)) != ContentPackages::LoadResult::Loaded) {
        console::error(QStringLiteral("❌ Failed to apply patch - pack load failed"));
        _delete_patch_file();
        emit download_finished(false);
        return;
    }
    config_.CURRENT_VERSION = pending_version_;
    emit patch_applied(pending_version_);
    emit download_finished(true);
}

void AutoUpdater::_delete_patch_file() const { QFile::remove(patch_path()); }
