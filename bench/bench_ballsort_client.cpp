// How soon a move shows: the in-process time from `move_ball` to the
// predicted view being ready (the view_changed signal), beside the time
// from `move_ball` to the service's answer being applied, over a kept-open
// loopback connection to the scripted service, in the same run. Also the
// cost of the prediction rule alone on the same board.
//
//   bench_ballsort_client [--moves N]
#include "ballsort/ball_sort_board.h"
#include "ballsort/ball_sort_client.h"
#include "bench_support.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int moves = moves_option(app, 2000);

    // The service answers every move with the board after it.
    AppFixture fixture;
    int replies = 0;
    if (!start_run_mover(fixture, &replies)) {
        return 1;
    }

    BallSortClient client(*fixture.config, *fixture.session, *fixture.translations, 1, 1);
    QElapsedTimer clock;
    clock.start();
    qint64 view_ready_ns = 0;
    QObject::connect(&client, &BallSortClient::view_changed, &client,
                     [&](const ViewChange &) { view_ready_ns = clock.nsecsElapsed(); });

    bool loaded = false;
    QObject::connect(&client, &BallSortClient::board_loaded, &client, [&loaded](double) { loaded = true; });
    client.initialize_puzzle();
    QElapsedTimer guard;
    guard.start();
    while (!loaded && guard.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (!loaded) {
        std::fprintf(stderr, "the board did not arrive\n");
        return 1;
    }

    std::vector<double> to_view_us;
    std::vector<double> to_answer_us;
    to_view_us.reserve(std::size_t(moves));
    to_answer_us.reserve(std::size_t(moves));
    int failures = 0;
    for (int i = 0; i < moves; ++i) {
        const int from = i % 2 == 0 ? 10 : 11;
        const int to = i % 2 == 0 ? 11 : 10;
        view_ready_ns = 0;
        const qint64 start = clock.nsecsElapsed();
        client.move_ball(from, to);
        if (view_ready_ns == 0) {
            ++failures;
            break;
        }
        to_view_us.push_back(double(view_ready_ns - start) / 1000.0);

        guard.restart();
        while (client.sending_moves() && guard.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        if (client.sending_moves() || client.view_tubes() != board_with_run_in(to)) {
            ++failures;
            break;
        }
        to_answer_us.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
    }

    // The rule on its own, on the same board.
    const BallSortBoard board(board_with_run_in(10), 4);
    constexpr int RULE_RUNS = 200000;
    std::vector<double> rule_ns;
    rule_ns.reserve(RULE_RUNS / 1000);
    for (int batch = 0; batch < RULE_RUNS / 1000; ++batch) {
        const qint64 start = clock.nsecsElapsed();
        int predicted = 0;
        for (int i = 0; i < 1000; ++i) {
            predicted += board.predict_move(10, 11, *fixture.translations).kind == MovePrediction::Kind::Predicted ? 1 : 0;
        }
        rule_ns.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
        if (predicted != 1000) {
            ++failures;
        }
    }

    const double view_median = percentile(to_view_us, 0.5);
    const double answer_median = percentile(to_answer_us, 0.5);
    std::printf("moves=%zu failures=%d service_replies=%d tubes=12 transport=loopback-keepalive\n", to_view_us.size(),
                failures, replies);
    std::printf("predict_move_ns median=%.0f\n", percentile(rule_ns, 0.5));
    std::printf("move_to_view_us p10=%.1f median=%.1f p90=%.1f p99=%.1f\n", percentile(to_view_us, 0.1), view_median,
                percentile(to_view_us, 0.9), percentile(to_view_us, 0.99));
    std::printf("move_to_service_board_us p10=%.1f median=%.1f p90=%.1f p99=%.1f\n", percentile(to_answer_us, 0.1),
                answer_median, percentile(to_answer_us, 0.9), percentile(to_answer_us, 0.99));
    std::printf("service_board_vs_predicted_view=%.1f\n", view_median > 0 ? answer_median / view_median : 0.0);
    std::printf("move_to_view_us=%.1f\n", view_median);
    return failures == 0 ? 0 : 1;
}
