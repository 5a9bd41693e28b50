/*
 * Turns HTTP requests into replies for the whole service: fixed pages, the content patch, deposit
 * and reset pages, and the JSON routes under the API prefix. Work that touches the database goes
 * through `in_transaction`, which commits or lets the transaction unwind, converts exceptions into
 * JSON replies and leaves in `ticket_` the commit the reply depends on. The two `handle` overloads
 * then hold the reply back until that commit is synced, one by blocking, the other through a
 * callback. Since `ticket_` is one member shared by all requests, it has to be read right after
 * the work that set it, before another request is served.
 */
#include "api.h"

#include "accounts.h"
#include "api_error.h"
#include "api_routing.h"
#include "database.h"
#include "deposits.h"
#include "games.h"
#include "history.h"
#include "json_body.h"
#include "notices.h"
#include "password_workers.h"
#include "payouts.h"
#include "reset_page.h"
#include "web_pages.h"
#include "tournaments.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace devserver {

using namespace routing;

namespace {

// The closing slash belongs to the prefix: "/api/v1" alone does not match, and what `mid` leaves
// behind starts with the first path part, not with an empty one.
const QString API_PREFIX = QStringLiteral("/api/v1/");

HttpResponseData json_response(int status, const QJsonObject &object) {
    HttpResponseData response;
    response.status = status;
    response.body = json_bytes(object);
    return response;
}

// What is said instead of an answer whose commit the disk did not take.
HttpResponseData not_durable() {
    return json_response(503, {{"success", false}, {"message", "Service unavailable"}});
}

}  // namespace

// The references are stored, not copied, so all five objects must outlive this one. Payouts,
// history, tournaments, deposits and workers start as null pointers; until their setters are
// called, their branches below are skipped.
Api::Api(Database &db, Accounts &accounts, Games &games, Notices &notices,
         const ServiceSettings &settings)
    : db_(db), accounts_(accounts), games_(games), notices_(notices), settings_(settings) {}

HttpResponseData Api::handle(const HttpRequestData &request) {
    HttpResponseData response = answer(request);
    try {
        // Blocks until the commit is synced. On a fault the reply already worked out is dropped
        // for a 503, but nothing is undone here: work that was committed stays committed.
        db_.sync_to(ticket_);
    } catch (const ServiceFault &) {
        return not_durable();
    }
    return response;
}

// The ticket comes in by value and the callback owns both the reply and `respond`, because it may
// run after the caller has returned and after later requests have overwritten `ticket_`.
void Api::respond_when_synced(quint64 ticket, HttpResponseData response, HttpResponder respond) {
    db_.when_synced(ticket, [response = std::move(response), respond = std::move(respond)](bool durable) {
        respond(durable ? response : not_durable());
    });
}

HttpResponseData Api::answer(const HttpRequestData &request) {
    // Branches without a transaction (health, patch, web pages, plain 404s) do not set a ticket.
    // Clearing it keeps them from inheriting the commit of the request before.
    ticket_ = 0;
    QElapsedTimer timer;
    if (settings_.verbose)
        timer.start();
    HttpResponseData response;
    if (request.upgrade) {
        response = json_response(404, {{"success", false}, {"message", "Not found"}});
    } else if (request.path.startsWith(QLatin1String("/patches/"))) {
        // The content patch is the one file this service hands out as is.
        if (!patch_.bytes.isEmpty() && request.method == "GET" &&
            request.path.mid(9) == patch_.file_name) {
            response.content_type = "application/octet-stream";
            response.body = patch_.bytes;
        } else {
            response = json_response(404, {{"success", false}, {"message", "Not found"}});
        }
    } else if (request.path == QLatin1String("/") || request.path == QLatin1String("/health")) {
        response = json_response(200, {{"success", true}, {"service", "tovi-devserver"}});
    } else if (deposits_ && Deposits::serves(request.path)) {
        response = in_transaction(request, [&] { return deposits_->serve(request); });
    } else if (WebPages::serves(request.path)) {
        response = WebPages::answer(request, settings_);
    } else if (ResetPage::serves(request.path)) {
        response = in_transaction(request, [&] { return ResetPage::answer(request, accounts_); });
    } else if (!request.path.startsWith(API_PREFIX)) {
        response = json_response(404, {{"success", false}, {"message", "Not found"}});
    } else {
        // "/api/v1/users/profile" becomes {"users", "profile"}. A trailing slash adds an empty
        // part, so "login/" has two parts and misses the one-part login route.
        const QStringList parts = request.path.mid(API_PREFIX.size()).split(QLatin1Char('/'));
        response = in_transaction(request, [&] {
            HttpResponseData reply;
            reply.body = dispatch(request, parts, &reply.status);
            return reply;
        });
    }
    if (settings_.verbose)
        qInfo("%s %s -> %d (%.2f ms)", request.method.constData(), qPrintable(request.path),
              response.status, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return response;
}

void Api::handle(const HttpRequestData &request, HttpResponder respond) {
    // A path outside the API gives an empty string here, which matches none of the three password
    // routes.
    const QString path = request.path.startsWith(API_PREFIX) ? request.path.mid(API_PREFIX.size())
                                                             : QString();
    const bool login = path == QLatin1String("login");
    const bool registration = path == QLatin1String("register");
    const bool change = path == QLatin1String("users/change-password");
    // Without workers the password routes take the ordinary way through `dispatch` too, where
    // sign-in and registration do their hashing on the calling thread.
    if (!workers_ || request.upgrade || request.method != "POST" || !(login || registration || change)) {
        HttpResponseData response = answer(request);
        respond_when_synced(ticket_, std::move(response), std::move(respond));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Shared, because the step must live on after this call returns: the worker's job and the
    // completion callback each hold a copy of the pointer and work on the same job.
    auto step = std::make_shared<PasswordStep>();
    bool begun = false;
    const HttpResponseData first = in_transaction(request, [&] {
        const JsonBody body = JsonBody::parse(request.body);
        if (login)
            *step = accounts_.begin_login(body, request.peer);
        else if (registration)
            *step = accounts_.begin_registration(body);
        else
            *step = accounts_.begin_password_change(
                accounts_.authenticate(request.header("authorization")), body);
        // Reached only if parsing, the bearer check and `begin_*` did not throw. It tells an empty
        // reply meaning "job to run" from an error reply made by `in_transaction`.
        begun = true;
        return step->reply ? json_response(step->status, *step->reply) : HttpResponseData{};
    });
    // The last test covers a commit that throws after `begun` was set: the step holds a job and no
    // reply, yet `first` is already the 500 body. Running the job then would finish a request
    // whose first transaction was not kept.
    if (!begun || step->reply || !first.body.isEmpty()) {
        respond_when_synced(ticket_, first, std::move(respond));
        return;
    }
    // `request` is only borrowed for this call, so the callback gets its own copy of the method
    // and path, all that logging and fault messages need. The body, with the password in it, is
    // not copied along.
    HttpRequestData line;
    line.method = request.method;
    line.path = request.path;
    workers_->run([this, step] { accounts_.credentials().run(step->job); },
                  [this, step, line, respond, timer] {
                      // A second transaction, separate from the one `begin_*` ran in. Other
                      // requests may have committed in between, so what the first step read can be
                      // out of date by now.
                      const HttpResponseData response = in_transaction(line, [&] {
                          int status = 200;
                          const QJsonObject reply = step->job.finish(step->job, &status);
                          return json_response(status, reply);
                      });
                      // The timer was started before the first step, so the time shown includes
                      // waiting for a worker and the hashing.
                      if (settings_.verbose)
                          qInfo("%s %s -> %d (%.2f ms)", line.method.constData(), qPrintable(line.path),
                                response.status, static_cast<double>(timer.nsecsElapsed()) / 1e6);
                      respond_when_synced(ticket_, response, respond);
                  });
}

HttpResponseData Api::in_transaction(const HttpRequestData &request,
                                     const std::function<HttpResponseData()> &work) {
    // The answer waits for the commit it depends on: its own, or the last
    // one it could have read. One given from cached seats alone depends on
    // the commits that wrote those; any other, to be safe, on every commit
    // so far.
    const auto depends_on = [this] {
        // A nonzero ticket is this request's own commit. Otherwise, with no memory ticket and a
        // last commit of 41, say, the reply waits for 41.
        if (db_.ticket() != 0)
            return db_.ticket();
        return games_.memory_ticket().value_or(db_.last_commit());
    };
    try {
        // Declared inside the try block so that, when something throws, unwinding destroys it
        // before a catch body runs. The games are thus told of the rollback after the transaction
        // has ended.
        Transaction transaction(db_);
        HttpResponseData response = work();
        // The games hear of the commit only once it has succeeded. If it throws, control goes to a
        // catch block and they are told of a rollback instead.
        transaction.commit_grouped();
        games_.transaction_committed();
        ticket_ = depends_on();
        return response;
    } catch (const ApiError &error) {
        // ApiError does not derive from std::exception, so it needs its own handler. Refusals get
        // a ticket as well, since they can reveal something read from a commit not yet on disk.
        games_.transaction_rolled_back();
        ticket_ = depends_on();
        return json_response(error.status, {{"success", false}, {"message", error.message}});
    } catch (const std::exception &fault) {
        games_.transaction_rolled_back();
        ticket_ = depends_on();
        // The details go to the log alone; the client gets a fixed message.
        qWarning("service fault on %s %s: %s", request.method.constData(), qPrintable(request.path),
                 fault.what());
        return json_response(500, {{"success", false}, {"message", "Service error"}});
    }
}

QByteArray Api::dispatch(const HttpRequestData &request, const QStringList &parts, int *status) {
    // `value(0)` gives an empty string rather than failing on an empty list, and the const
    // reference keeps the returned temporary alive. The `parts[1]` and later accesses below rely
    // on the check of `n` standing before them.
    const QString &head = parts.value(0);
    const qsizetype n = parts.size();
    // Both helpers run when called, not here. Routes that do not call `user()`, such as
    // play-prices and version, therefore need no bearer token.
    auto user = [&] { return accounts_.authenticate(request.header("authorization")); };
    auto body = [&] { return JsonBody::parse(request.body); };

    if (n == 1 && head == QLatin1String("login")) {
        require_method(request, "POST");
        return json_bytes(accounts_.login(body(), request.peer));
    }
    if (n == 1 && head == QLatin1String("register")) {
        require_method(request, "POST");
        return json_bytes(accounts_.register_player(body(), status));
    }
    if (n == 1 && head == QLatin1String("reset_password")) {
        require_method(request, "POST");
        return json_bytes(accounts_.request_password_reset(body()));
    }
    if (n == 2 && head == QLatin1String("reset_password") && parts[1] == QLatin1String("confirm")) {
        require_method(request, "POST");
        return json_bytes(accounts_.confirm_password_reset(body()));
    }
    if (n == 2 && head == QLatin1String("auth") && parts[1] == QLatin1String("verify")) {
        require_method(request, "GET");
        return json_bytes(accounts_.verify(user()));
    }
    if (n == 2 && head == QLatin1String("users") && parts[1] == QLatin1String("profile")) {
        require_method(request, "GET");
        return json_bytes(accounts_.profile(user().id));
    }
    if (n == 2 && head == QLatin1String("users") && parts[1] == QLatin1String("change-password")) {
        require_method(request, "POST");
        return json_bytes(accounts_.change_password(user(), body()));
    }
    if (n == 1 && head == QLatin1String("play-prices")) {
        require_method(request, "GET");
        return json_bytes(games_.play_prices(query_integer(request.query, QStringLiteral("rulo_id"))));
    }
    // A path that matches nothing inside this block is not refused here; it falls through to the
    // added routes and then to the 404 at the end. The notifications and withdraws blocks work the
    // same way.
    if (head == QLatin1String("ball-sort")) {
        if (n == 2 && parts[1] == QLatin1String("start")) {
            require_method(request, "POST");
            // Signing in gets a statement of its own because C++ leaves the order of argument
            // evaluation open. This way the token is checked before the body is parsed.
            const qint64 id = user().id;
            return json_bytes(games_.start(id, body()));
        }
        if (n == 2 && parts[1] == QLatin1String("recent-games")) {
            require_method(request, "GET");
            return json_bytes(games_.recent_games(user().id));
        }
        if (n == 4 && parts[1] == QLatin1String("game")) {
            const qint64 game_id = path_id(parts[2]);
            const QString &action = parts[3];
            if (action == QLatin1String("board")) {
                require_method(request, "GET");
                return games_.board(user().id, game_id).render();
            }
            if (action == QLatin1String("move")) {
                require_method(request, "POST");
                const qint64 id = user().id;
                return games_.move(id, game_id, body()).render();
            }
            if (action == QLatin1String("undo")) {
                require_method(request, "POST");
                const qint64 id = user().id;
                // The result is dropped on purpose: parsing can still throw on a malformed body,
                // which ends the request before the game is changed.
                body();
                return games_.undo(id, game_id).render();
            }
            if (action == QLatin1String("quit")) {
                require_method(request, "POST");
                const qint64 id = user().id;
                body();
                return games_.quit(id, game_id).render();
            }
        }
    }
    if (head == QLatin1String("notifications")) {
        if (n == 2 && parts[1] == QLatin1String("pending")) {
            require_method(request, "GET");
            return json_bytes(notices_.pending(user().id));
        }
        if (n == 2 && parts[1] == QLatin1String("push-token")) {
            require_method(request, "POST");
            const qint64 id = user().id;
            return json_bytes(notices_.register_push_token(id, body()));
        }
        if (n == 3 && parts[1] == QLatin1String("push-token") && parts[2] == QLatin1String("remove")) {
            require_method(request, "POST");
            const qint64 id = user().id;
            return json_bytes(notices_.remove_push_token(id, body()));
        }
        if (n == 3 && parts[2] == QLatin1String("read")) {
            require_method(request, "POST");
            const qint64 notice_id = path_id(parts[1]);
            return json_bytes(notices_.mark_read(user().id, notice_id));
        }
    }
    if (head == QLatin1String("withdraws") && payouts_) {
        if (n == 2 && parts[1] == QLatin1String("methods")) {
            require_method(request, "GET");
            // The methods do not depend on the player, so the id is unused; the call is there to
            // turn away requests without a valid token.
            user();
            return json_bytes(payouts_->methods());
        }
        if (n == 2 && parts[1] == QLatin1String("request")) {
            require_method(request, "POST");
            const qint64 id = user().id;
            // Takes the raw bytes instead of a parsed body, and `status` so that it can set the
            // reply's status itself.
            return json_bytes(payouts_->request(id, request.body, status));
        }
        if (n == 2 && parts[1] == QLatin1String("list")) {
            require_method(request, "GET");
            return json_bytes(payouts_->list(user().id));
        }
        if (n == 3 && parts[1] == QLatin1String("cancel")) {
            require_method(request, "POST");
            const qint64 id = user().id;
            return json_bytes(payouts_->cancel(id, path_id(parts[2]), status));
        }
    }
    if (n == 2 && head == QLatin1String("transactions") && parts[1] == QLatin1String("history") &&
        history_) {
        require_method(request, "GET");
        return json_bytes(history_->history(user().id));
    }
    if (n == 2 && head == QLatin1String("pools") && parts[1] == QLatin1String("active-pool") &&
        tournaments_) {
        require_method(request, "GET");
        const qint64 id = user().id;
        return json_bytes(tournaments_->active_pool(id, query_integer(request.query, QStringLiteral("rulo_id"))));
    }
    // Passes the `user` helper itself, leaving it to the deposits code when to authenticate. Once
    // deposits are set, paths under this head do not reach the added routes.
    if (head == QLatin1String("deposits") && deposits_)
        return json_bytes(deposits_->dispatch(request, parts, user));
    if (n == 1 && head == QLatin1String("register-fcm")) {
        require_method(request, "POST");
        // The whole record is kept because the messaging token is registered with the hash of the
        // bearer token as well as the player's id.
        const AuthenticatedUser signed_in = user();
        return json_bytes(notices_.register_messaging_token(signed_in.id, signed_in.token_hash, body()));
    }
    if (n == 1 && head == QLatin1String("unregister-fcm")) {
        require_method(request, "POST");
        const AuthenticatedUser signed_in = user();
        body();
        return json_bytes(notices_.remove_messaging_token(signed_in.id, signed_in.token_hash));
    }
    if (n == 2 && head == QLatin1String("public") && parts[1] == QLatin1String("app-update")) {
        require_method(request, "GET");
        return json_bytes(app_update(request.query));
    }
    if (n == 1 && head == QLatin1String("version")) {
        require_method(request, "GET");
        return json_bytes(version());
    }
    // Units are asked in the order they were added, and the first one to give a reply wins. They
    // receive the request without a signed-in player, as no token has been checked at this point.
    for (const Routes &routes : routes_)
        if (std::optional<QByteArray> reply = routes(request, parts, status))
            return std::move(*reply);
    throw ApiError{404, QStringLiteral("Not found")};
}

QJsonObject Api::app_update(const QByteArray &query) {
    const std::optional<QString> app = query_text(query, QStringLiteral("app"));
    if (!app)
        throw ApiError{400, QStringLiteral("Missing query parameter \"app\"")};
    if (*app != settings_.app_slug)
        throw ApiError{404, QStringLiteral("Unknown app")};
    const qint64 build = query_integer(query, QStringLiteral("build"));
    const bool has_url = !settings_.download_url.isEmpty();
    // With min_build 10 and latest_build 14, build 9 gets both flags, builds 10 to 13 only
    // `available`, and build 14 neither. Without a download URL both are false and the URL is
    // null, so a client is not told to update with nowhere to get it.
    return QJsonObject{
        {"success", true},
        {"available", has_url && build < settings_.latest_build},
        {"required", has_url && build < settings_.min_build},
        {"latest_version", settings_.latest_version},
        {"latest_build", settings_.latest_build},
        {"download_url", has_url ? QJsonValue(settings_.download_url) : QJsonValue(QJsonValue::Null)},
        {"notes", settings_.update_notes},
    };
}

QJsonObject Api::version() {
    const bool has_patch = !patch_.bytes.isEmpty();
    QJsonObject reply{{"success", true},
                      {"current_version", settings_.content_version},
                      {"patch_available", has_patch}};
    if (has_patch) {
        // The path and file name must match what `answer` compares under "/patches/", or the link
        // leads to a 404. Without a patch both keys are left out rather than sent empty.
        reply.insert("patch_url", public_url_ + QStringLiteral("/patches/") + patch_.file_name);
        reply.insert("patch_hash", patch_.sha256);
    }
    return reply;
}

}  // namespace devserver
