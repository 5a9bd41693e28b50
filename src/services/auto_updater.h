#pragma once

#include "core/http_request.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class Config;
class ContentPackages;
class ServiceRequest;
struct ServiceReply;
class HttpRequest;

// Keeps the app's content current without a store update: asks the service
// for its content version 5.0 s after start and every 300.0 s, downloads the
// patch it offers into the data directory, verifies it against the hash the
// service gave, and loads it as a content package. The player sees nothing;
// every outcome is a console line at most, and the next check starts over.
//
// The version check goes through the same request setup as every other
// call, so it trusts the pinned CA when the build has one: the hash that
// guards the patch comes from that reply. The patch download itself trusts
// the system store, since that hash already protects what it brings.
class AutoUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr double CHECK_INTERVAL = 300.0;
    static constexpr double FIRST_CHECK_SECONDS = 5.0;
    static constexpr const char *PATCH_FILE = "patch.pck";

    AutoUpdater(Config &config, ContentPackages &packages, QString data_dir, QObject *parent = nullptr);
    ~AutoUpdater() override;

    // Deletes what an earlier run may have left (nothing loads an old patch
    // at start) and starts the check timer and the first check's timer.
    void start();
    // The window is closing: no more checks, and a download under way is
    // cancelled (its partial file goes with it).
    void stop();
    // Stops on the close request of `window` (its Close event).
    void watch_close_of(QObject &window);

    void check();
    bool is_downloading() const { return download_ != nullptr; }
    QString patch_path() const;

    QTimer &check_timer() { return check_timer_; }
    QTimer &first_check_timer() { return first_check_timer_; }

signals:
    // After every version reply or failed check (for tests and logs).
    void check_finished();
    // After a download ended, whether or not the patch was applied.
    void download_finished(bool applied);
    // A new patch is in force; resources read from now on see it.
    void patch_applied(const QString &version);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _on_version_reply(const ServiceReply &reply);
    void _download(const QString &url, const QString &hash, const QString &version);
    void _on_download_done(int result, int status);
    void _delete_patch_file() const;

    Config &config_;
    ContentPackages &packages_;
    QString data_dir_;
    ServiceRequest *version_check_ = nullptr;
    QTimer check_timer_;
    QTimer first_check_timer_;
    QPointer<HttpRequest> download_;
    QString pending_hash_;
    QString pending_version_;
};
