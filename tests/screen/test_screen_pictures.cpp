// The start, login and home screens and the shared look as a player sees
// them at phone size, each checked for what must be visible, and kept for
// the gallery when TOVI_SCREENS_DIR is set.
#include "widgets/global_theme.h"
#include "widgets/page_animator.h"
#include "screen/home_page.h"
#include "screen/login_page.h"
#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"
#include "widgets/floating_signs.h"
#include "widgets/scale_fade_effect.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QSize PHONE(720, 1280);
const QByteArray PROFILE_PATH = "/api/v1/users/profile";
const QByteArray RESET_PATH = "/api/v1/reset_password";

// The window's picture once the screen's entrance is over, with the
// decoration's signs at a fixed moment so pictures differ only when the
// screen does.
QImage settled_picture(AppFixture &f, QWidget *screen, const QSize &size = PHONE) {
    f.window->show();
    if (!QTest::qWaitForWindowExposed(f.window.get())) {
        return {};
    }
    const auto entrance_over = [screen] {
        for (const QWidget *w : screen->findChildren<QWidget *>()) {
            if (qobject_cast<ScaleFadeEffect *>(w->graphicsEffect())) {
                return false;
            }
        }
        return !screen->graphicsEffect();
    };
    if (!QTest::qWaitFor(entrance_over)) {
        return {};
    }
    for (FloatingSigns *signs : screen->findChildren<FloatingSigns *>()) {
        signs->frame_timer()->stop();
        signs->advance_to(3.0);
    }
    QImage picture = f.window->grab().toImage();
    return picture.size() == size ? picture : QImage();
}

bool looks_orange(const QColor &c) { return c.red() > 180 && c.green() > 90 && c.blue() < 90; }

// The colour at the middle of a widget, in the window's picture.
QColor middle_of(const QImage &picture, AppFixture &f, const QWidget *w) {
    return picture.pixelColor(w->mapTo(f.window.get(), w->rect().center()));
}

// The shared look on the dark screen colour: the three button looks, a
// label, and the input box empty, focused and filled.
struct LookSheet {
    QWidget page;
    QWidget *content = new QWidget(&page);  // what the entrance moves
    QPushButton *normal = new QPushButton(QStringLiteral("KÒMANSE JWÈT"));
    QPushButton *hovered = new QPushButton(QStringLiteral("PARAMÈT"));
    QPushButton *pressed = new QPushButton(QStringLiteral("SOTI"));
    QLineEdit *empty = new QLineEdit;
    QLineEdit *focused = new QLineEdit;
    QLineEdit *filled = new QLineEdit(QStringLiteral("joueur@example.ht"));

    LookSheet() {
        page.resize(PHONE);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(20, 15, 45));
        palette.setColor(QPalette::WindowText, GlobalTheme::COLOR_TEXT_WHITE);
        page.setPalette(palette);
        QFont font = page.font();
        font.setPixelSize(28);
        page.setFont(font);
        content->setGeometry(page.rect());

        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(60, 50, 60, 50);
        layout->setSpacing(24);
        layout->addWidget(new QLabel(QStringLiteral("TOVI BOUL")));
        for (QPushButton *b : {normal, hovered, pressed}) {
            b->setMinimumHeight(80);
            QFont bold = font;
            bold.setBold(true);
            b->setFont(bold);
            GlobalTheme::apply_button_style(b);
            layout->addWidget(b);
        }
        empty->setPlaceholderText(QStringLiteral("✉ Antre imèl ou"));
        focused->setPlaceholderText(QStringLiteral("🔒 Antre modpas ou"));
        layout->addWidget(new QLabel(QStringLiteral("Imèl:")));
        layout->addWidget(empty);
        layout->addWidget(new QLabel(QStringLiteral("Modpas:")));
        layout->addWidget(focused);
        layout->addWidget(filled);
        for (QLineEdit *e : {empty, focused, filled}) {
            e->setMinimumHeight(60);
            GlobalTheme::apply_input_style(e);
        }
        layout->addStretch();
    }

    // Shows the page with one button hovered, one held down and one box
    // focused.
    bool show_looks() {
        page.show();
        if (!QTest::qWaitForWindowActive(&page)) {
            return false;
        }
        focused->setFocus();
        QTest::mouseMove(hovered, hovered->rect().center());
        pressed->setDown(true);
        return QTest::qWaitFor([this] { return hovered->underMouse() && focused->hasFocus(); });
    }
};

}  // namespace

class TestScreenPictures : public QObject {
    Q_OBJECT
private slots:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void start_screen() {
        AppFixture f;
        QVERIFY(f.ok());
        QWidget *screen = f.open(QStringLiteral("screen/startPage"));
        QVERIFY(screen);
        const QImage picture = settled_picture(f, screen);
        QVERIFY(!picture.isNull());
        QVERIFY(looks_orange(middle_of(picture, f, child<QPushButton>(screen, "start_button"))));
        keep_screen_picture(picture, QStringLiteral("start_page.png"));
    }

    // The login form with a remembered identifier and the error line of a
    // missing password, then the reset overlay with a refusal.
    void login_and_reset() {
        AppFixture f;
        QVERIFY(f.ok());
        f.service.route("POST", RESET_PATH,
                        FakeReply::json(QJsonObject{{QStringLiteral("success"), false},
                                                    {QStringLiteral("message"),
                                                     QStringLiteral("No account with this email or phone")}}));
        auto *screen = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
        QVERIFY(screen);
        child<QLineEdit>(screen, "identifier_field")->setText(QStringLiteral("player@example.com"));
        QTest::mouseClick(child<QPushButton>(screen, "login_button"), Qt::LeftButton);
        QImage picture = settled_picture(f, screen);
        QVERIFY(!picture.isNull());
        QVERIFY(child<QLabel>(screen, "error_label")->isVisible());
        keep_screen_picture(picture, QStringLiteral("login_page.png"));

        QTest::mouseClick(child<QPushButton>(screen, "forgot_button"), Qt::LeftButton);
        QWidget *overlay = screen->reset_overlay();
        QVERIFY(overlay);
        QTest::mouseClick(child<QPushButton>(overlay, "reset_send_button"), Qt::LeftButton);
        auto *status = child<QLabel>(overlay, "reset_status");
        QTRY_VERIFY(status->isVisible() && status->text().contains(QStringLiteral("No account")));
        QTRY_VERIFY(child<QPushButton>(overlay, "reset_send_button")->isEnabled());
        picture = settled_picture(f, screen);
        QVERIFY(!picture.isNull());
        QVERIFY(looks_orange(middle_of(picture, f, child<QPushButton>(overlay, "reset_send_button"))));
        keep_screen_picture(picture, QStringLiteral("login_reset.png"));
    }

    // The hub of a signed-in player, then its settings overlay.
    void home_and_settings() {
        AppFixture f;
        QVERIFY(f.ok());
        f.service.route("GET", PROFILE_PATH, FakeReply::held());
        f.sign_in(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                              {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                              {QStringLiteral("country"), QStringLiteral("HT")},
                              {QStringLiteral("played_balance"), 125.5},
                              {QStringLiteral("real_balance"), 42.456}});
        auto *screen = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
        QVERIFY(screen);
        QImage picture = settled_picture(f, screen);
        QVERIFY(!picture.isNull());
        QCOMPARE(child<QLabel>(screen, "real_balance_label")->text(), QStringLiteral("💵 42.46"));
        keep_screen_picture(picture, QStringLiteral("home_page.png"));

        QTest::mouseClick(child<QPushButton>(screen, "settings_button"), Qt::LeftButton);
        QWidget *panel = screen->settings_panel();
        QVERIFY(panel);
        picture = settled_picture(f, screen);
        QVERIFY(!picture.isNull());
        QVERIFY(child<QPushButton>(panel, "logout_button")->isVisible());
        keep_screen_picture(picture, QStringLiteral("home_settings.png"));
    }

    // The home screen's sky at phone sizes: the balls sway in the rows the
    // controls leave free (the layout check follows them), the stars pass
    // behind the tiles.
    void home_sky_at_phone_sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small phone") << QSize(360, 640);
        QTest::newRow("common phone") << QSize(412, 915);
    }

    void home_sky_at_phone_sizes() {
        QFETCH(QSize, size);
        AppFixture f;
        QVERIFY(f.ok());
        f.service.route("GET", PROFILE_PATH, FakeReply::held());
        f.sign_in(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                              {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                              {QStringLiteral("played_balance"), 1250.75},
                              {QStringLiteral("real_balance"), 9842.5}});
        f.window->resize(size);
        QWidget *screen = f.open(QStringLiteral("screen/homePage"));
        QVERIFY(screen);
        const QImage picture = settled_picture(f, screen, size);
        QVERIFY(!picture.isNull());
        auto *sky = screen->findChild<FloatingSigns *>();
        QVERIFY(sky);
        int balls = 0;
        int stars = 0;
        for (int i = 0; i < sky->sprite_count(); ++i) {
            if (sky->shows(i)) {
                ++(sky->sprites().at(i).glyph.isEmpty() ? balls : stars);
            }
        }
        QVERIFY(balls > 0);
        QVERIFY(stars > 0);
        keep_screen_picture(picture, QStringLiteral("home_sky_%1x%2.png").arg(size.width()).arg(size.height()));
    }

    // Every look of the shared styles, then the same sheet a quarter of the
    // way through its fade-and-scale entrance.
    void shared_look() {
        LookSheet sheet;
        QVERIFY(sheet.show_looks());
        const QImage look = sheet.page.grab().toImage();
        QVERIFY(looks_orange(fill_of(look, sheet.normal)));
        QVERIFY(fill_of(look, sheet.normal) != fill_of(look, sheet.hovered));
        keep_screen_picture(look, QStringLiteral("shared_look.png"));

        QAbstractAnimation *entrance = PageAnimator::fade_scale_in(sheet.content);
        QVERIFY(entrance);
        entrance->pause();
        entrance->setCurrentTime(entrance->totalDuration() / 4);
        const QImage early = sheet.page.grab().toImage();
        keep_screen_picture(early, QStringLiteral("shared_look_entrance.png"));
        // Dimmer, and smaller: the button's left edge moved in towards the
        // middle, so its old inside now shows the page behind.
        QVERIFY(fill_of(early, sheet.normal).lightness() < fill_of(look, sheet.normal).lightness());
        const QPoint old_edge = sheet.normal->geometry().topLeft() + QPoint(0, sheet.normal->height() / 2);
        QVERIFY(looks_orange(look.pixelColor(old_edge + QPoint(10, 0))));
        QVERIFY(early.pixelColor(old_edge + QPoint(10, 0)).lightness() < 40);
        entrance->stop();
    }

private:
    // A button's fill: inside its left edge, away from the caption.
    static QColor fill_of(const QImage &picture, const QWidget *button) {
        const QRect box = button->geometry();
        return picture.pixelColor(box.left() + 20, box.center().y());
    }
};

QTEST_MAIN(TestScreenPictures)
#include "test_screen_pictures.moc"
