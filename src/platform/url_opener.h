#pragma once

#include <QStringList>
#include <QUrl>

// Opens addresses in the default browser. Only http and https addresses are
// ever handed on; anything else is refused.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    bool open(const QUrl &url);
    static bool is_web_address(const QUrl &url);

protected:
    virtual bool open_web_address(const QUrl &url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
protected:
    bool open_web_address(const QUrl &url) override;
};

// Records what would have been opened; used by tests.
class RecordingUrlOpener : public UrlOpener {
public:
    QList<QUrl> opened;

protected:
    bool open_web_address(const QUrl &url) override {
        opened.append(url);
        return true;
    }
};
