// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/tasks/guarded_task.h"

#include <QPointer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/components/tasks/work_queues.h"
#include "settled.h"

using namespace quillmoor;

namespace {

// Stands for the session's work, which outlives the screen: every coroutine waiting on the gate
// resumes when the test opens it.
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate* gate;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { gate->waiting_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    void open() {
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto handle : waiting) handle.resume();
    }

private:
    std::vector<std::coroutine_handle<>> waiting_;
};

QCoro::Task<qint64> measure(Gate* gate, qint64 result) {
    co_await gate->wait();
    co_return result;
}

QCoro::Task<> step(Gate* gate) {
    co_await gate->wait();
}

// A view model with screen state that a late result must not touch once it is gone.
class FakeViewModel : public QObject {
public:
    std::unique_ptr<std::string> text = std::make_unique<std::string>("idle");
    qint64 bytes = 0;
    int steps = 0;

    void refresh(Gate* gate) {
        whenAlive(this, measure(gate, 4200), [this](qint64 value) {
            bytes = value;
            *text = "measured";
        });
    }
    void tick(Gate* gate) {
        whenAlive(this, step(gate), [this] { ++steps; });
    }
    // Several awaits: the guard is checked after each.
    QCoro::Task<> twoSteps(Gate* gate) {
        const QPointer<FakeViewModel> guard(this);
        co_await step(gate);
        if (!guard) co_return;
        ++steps;
        co_await step(gate);
        if (!guard) co_return;
        ++steps;
    }
};

}  // namespace

class GuardedTaskTest : public QObject {
    Q_OBJECT

private slots:
    void writesWhileTheOwnerLives() {
        Gate gate;
        FakeViewModel model;
        model.refresh(&gate);
        model.tick(&gate);
        gate.open();
        QTRY_COMPARE(model.bytes, qint64(4200));
        QCOMPARE(*model.text, std::string("measured"));
        QTRY_COMPARE(model.steps, 1);
    }

    // Run under AddressSanitizer: a write into the destroyed model would be a use after free.
    void writesNothingOnceTheOwnerIsGone() {
        Gate gate;
        auto* model = new FakeViewModel;
        model->refresh(&gate);
        model->tick(&gate);
        model->twoSteps(&gate);
        delete model;
        gate.open();
        gate.open();
        QVERIFY(testing::postedCallsHandled());
        FakeViewModel survivor;
        survivor.twoSteps(&gate);
        gate.open();
        gate.open();
        QTRY_COMPARE(survivor.steps, 2);
    }

    void stopsBetweenAwaits() {
        Gate gate;
        auto* model = new FakeViewModel;
        model->twoSteps(&gate);
        gate.open();
        QTRY_COMPARE(model->steps, 1);
        delete model;
        gate.open();
        QVERIFY(testing::postedCallsHandled());
    }

    // One queue per label; stopping waits for what was queued, and a queue stuck past the limit
    // is left behind (its item still runs to its end) instead of holding up the stop.
    void workQueuesStopWithinTheirLimit() {
        const WorkQueues::Spec spec{"test.work", DispatchQueue::Kind::serial, QualityOfService::utility};
        // Where the items end, a limit no busy machine reaches: the stop waits for them and says so.
        const auto ample = std::chrono::seconds(60);
        {
            WorkQueues queues(ample);
            QCOMPARE(queues.get(spec).get(), queues.get(spec).get());
            auto ran = std::make_shared<std::atomic<int>>(0);
            for (int i = 0; i < 3; ++i) queues.get(spec)->async([ran] { ++*ran; });
            QVERIFY(queues.stop());
            QCOMPARE(ran->load(), 3);
        }
        {
            // A queue taken on another thread just before a stop() (an image decode at quit) stays
            // whole for that caller, and runs what it is given.
            WorkQueues queues(ample);
            const std::shared_ptr<DispatchQueue> taken = queues.get(spec);
            QVERIFY(queues.stop());
            auto ran = std::make_shared<std::atomic<bool>>(false);
            taken->async([ran] { ran->store(true); });
            QTRY_VERIFY(ran->load());
            QVERIFY(queues.get(spec) != taken);  // made afresh after the stop
        }
        auto stuck = std::make_shared<std::atomic<bool>>(true);
        auto done = std::make_shared<std::atomic<bool>>(false);
        WorkQueues queues(std::chrono::milliseconds(50));
        queues.get(spec)->async([stuck, done] {
            while (stuck->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done->store(true);
        });
        QVERIFY(!queues.stop());
        QVERIFY(!done->load());
        stuck->store(false);
        QTRY_VERIFY(done->load());
    }
};

QTEST_GUILESS_MAIN(GuardedTaskTest)
#include "guarded_task_test.moc"
