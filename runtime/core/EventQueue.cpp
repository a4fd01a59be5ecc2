/*
 * Holds one process-wide first-in-first-out queue of posted items, each either an event for a
 * target object or a call of the runtime's own, and hands draining to the installed driver.
 * enqueue ignores posts once the application has halted, and asks the driver to schedule only when
 * no request is outstanding. runPending clears that flag, so the next post asks again. A hold
 * counter makes runPending do nothing; the last Hold to end asks for a schedule if items are
 * waiting. When no driver is installed, the built-in one drains the queue in a loop.
 */
#include "runtime/core/EventQueue.h"

#include <deque>

#include "runtime/core/Application.h"
#include "runtime/core/Dispatch.h"

namespace runtime {
namespace {

struct Posted {
    Ref<Object> target;
    std::string event;
    std::vector<Value> args;
    // When set, the item's target, event and args are unused.
    std::function<void()> call;  // instead of an event
};

struct QueueState {
    std::deque<Posted> events;
    // True from a schedule() request until the next runPending, so a burst of posts asks the
    // driver only once.
    bool scheduled = false;
    int holds = 0;
};

QueueState& queue() {
    static QueueState q;
    return q;
}

// The loop without a toolkit: runs the queue until it is empty.
class BuiltInDriver : public EventLoop::Driver {
public:
    void schedule() override {}
    void run() override {
        quit_ = false;
        // Ends on quit() or when a pass finds nothing to run, so run() returns once the queue is
        // empty even without a quit.
        while (!quit_ && EventQueue::runPending()) {
        }
    }
    void quit() override { quit_ = true; }
    void reset() override { quit_ = false; }
    void runModal(const std::function<bool()>& done) override {
        while (!done() && !quit_) {
            if (!EventQueue::runPending()) break;
        }
    }

private:
    bool quit_ = false;
};

EventLoop::Driver* g_driver = nullptr;

void enqueue(Posted posted) {
    if (Application* app = Application::instance(); app && app->halted()) return;
    QueueState& q = queue();
    q.events.push_back(std::move(posted));
    if (!q.scheduled) {
        q.scheduled = true;
        EventLoop::driver().schedule();
    }
}

}  // namespace

void EventQueue::post(Ref<Object> target, std::string event, std::vector<Value> args) {
    enqueue({std::move(target), std::move(event), std::move(args), {}});
}

void EventQueue::postCall(std::function<void()> call) { enqueue({{}, {}, {}, std::move(call)}); }

bool EventQueue::runPending() {
    QueueState& q = queue();
    // Cleared before the hold check, so a pass refused by a hold leaves the flag clear and Hold's
    // destructor can reschedule.
    q.scheduled = false;
    if (q.holds > 0) return false;
    bool ran = false;
    // Items posted by the events run here are appended and drained in this same pass.
    while (!q.events.empty()) {
        Posted next = std::move(q.events.front());
        q.events.pop_front();
        ran = true;
        if (next.call) {
            runGuarded([&] { next.call(); });
            continue;
        }
        Object* target = next.target.get();
        if (!target) continue;
        // Each item runs in its own runGuarded, so an error in one does not stop the items after
        // it.
        runGuarded([&] { return target->trigger(next.event, std::move(next.args)); });
    }
    return ran;
}

size_t EventQueue::pendingCount() { return queue().events.size(); }

EventQueue::Hold::Hold() { ++queue().holds; }

EventQueue::Hold::~Hold() {
    QueueState& q = queue();
    // Only the end of the last hold reschedules, and only if items wait and no request is
    // outstanding.
    if (--q.holds == 0 && !q.events.empty() && !q.scheduled) {
        q.scheduled = true;
        EventLoop::driver().schedule();
    }
}

void EventQueue::clear() { queue().events.clear(); }

void EventLoop::setDriver(Driver* driver) { g_driver = driver; }

EventLoop::Driver& EventLoop::driver() {
    static BuiltInDriver builtIn;
    return g_driver ? *g_driver : builtIn;
}

}  // namespace runtime
