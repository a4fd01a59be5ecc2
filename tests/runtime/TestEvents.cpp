// Objects, events, the posted-event queue, runtime errors and the application object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/Application.h"
#include "runtime/core/Dispatch.h"
#include "runtime/core/EventQueue.h"
#include "runtime/core/Object.h"

using namespace runtime;

namespace {

// Shared log that scripts append to; SetUp clears it before each test, and tests compare the whole
// vector to check the order in which scripts ran.
std::vector<std::string> g_log;

// Logs the entry and hands back the result, so a script can log and return in one statement; the
// default result is an empty Value.
Value logged(const std::string& entry, Value result = {}) {
    g_log.push_back(entry);
    return result;
}

// A non-visual service ancestor: its constructor posts ue_post_constructor.
class Service : public Object {
public:
    // The constructor script only queues ue_post_constructor; that event runs when the queue is
    // drained, never during the constructor itself.
    explicit Service(std::string name = "nv_a") : Object(std::move(name)) {
        on("constructor", [this](Args) {
            post("ue_post_constructor");
            return logged(className() + ".constructor");
        });
        // Logs with className(), so a descendant built with another name logs under that name:
        // Settings logs "nv_registry.destructor".
        on("destructor", [this](Args) { return logged(className() + ".destructor"); });
    }
};

// A descendant that extends the ancestor's constructor.
class Settings : public Service {
public:
    // extend() adds to the ancestor's constructor script rather than replacing it; the ancestor's
    // script runs first (logging className(), already "nv_registry"), then this one, which is why
    // the first test expects "nv_registry.constructor" twice.
    Settings() : Service("nv_registry") {
        extend("constructor", [this](Args) {
            root = "HKEY_CURRENT_USER\\Software\\RUX";
            return logged("nv_registry.constructor");
        });
        // Reads root, which the extended constructor has already set; the posted event only runs
        // after the whole constructor chain is done.
        on("ue_post_constructor", [this](Args) { return logged("post_constructor root=" + root); });
    }
    std::string root;
};

// Application whose systemerror script reports the current error and halts; the tests check that
// nothing after haltClose() in this script is logged and that close still runs.
class App : public Application {
public:
    App() : Application("pakomo") {
        on("systemerror", [this](Args) {
            const ErrorInfo& e = error();
            logged("systemerror " + e.object + "." + e.event + ": " + e.text);
            haltClose();
            return logged("after halt");  // never reached
        });
        // The halt path runs this script: "close" is the last entry logged after a runtime error.
        on("close", [](Args) { return logged("close"); });
    }
};

class EventsTest : public ::testing::Test {
protected:
    // Each test starts from an empty log.
    void SetUp() override { g_log.clear(); }
};

TEST_F(EventsTest, ConstructorExtendsAncestorAndPostRunsAfterTheCreatingScript) {
    // Declared outside the script so the created object stays reachable after ue_create returns.
    Ref<Settings> settings;
    Object creator("w_a");
    creator.on("ue_create", [&](Args) {
        // Creation runs the constructor scripts at once, inside this event, so both constructor
        // entries precede "creator stored the service".
        settings = create<Settings>();
        return logged("creator stored the service");
    });
    creator.trigger("ue_create");
    EXPECT_EQ(g_log, (std::vector<std::string>{"nv_registry.constructor", "nv_registry.constructor",
                                               "creator stored the service"}));
    // Without an event loop the posted event waits; it runs when the loop drains the queue.
    EXPECT_EQ(EventQueue::pendingCount(), 1u);
    // Drains the queued ue_post_constructor; by now root holds the registry path.
    EventQueue::runPending();
    EXPECT_EQ(g_log.back(), "post_constructor root=HKEY_CURRENT_USER\\Software\\RUX");
    // Runs the destructor script and leaves every reference to the object invalid.
    destroy(settings);
    EXPECT_EQ(g_log.back(), "nv_registry.destructor");
    EXPECT_FALSE(settings.isValid());
}

// Queue order for ue_click is show(first,1), chain, show(changed,2); ue_chain then appends
// show(posted-inside,3) behind them, so it runs last. The first show keeps "first" because its
// arguments are taken when posted, not when run.
TEST_F(EventsTest, PostedEventsRunFirstInFirstOutWithArgumentsTakenWhenPosted) {
    Object w("w_a");
    std::string text = "first";
    w.on("ue_show", [](Args a) { return logged("show " + a[0].toText() + " " + a[1].toText()); });
    w.on("ue_chain", [&](Args) {
        w.post("ue_show", {Value("posted-inside"), Value(3)});
        return logged("chain");
    });
    w.on("ue_click", [&](Args) {
        w.post("ue_show", {Value(text), Value(1)});
        text = "changed";
        w.post("ue_chain");
        w.post("ue_show", {Value(text), Value(2)});
        return logged("click ends");
    });
    // The triggered script runs to its end before any posted event, so "click ends" is logged
    // first.
    w.trigger("ue_click");
    EventQueue::runPending();
    EXPECT_EQ(g_log, (std::vector<std::string>{"click ends", "show first 1", "chain", "show changed 2",
                                               "show posted-inside 3"}));
}

// Objects travel as event arguments, triggered and posted, held weakly: one destroyed before a
// posted event runs arrives there invalid. A data-window object is a snapshot.
TEST_F(EventsTest, ObjectsAsArgumentsOfTriggeredAndPostedEvents) {
    Object w("w_a");
    std::vector<std::string> seen;
    // Tags each argument by what it holds and whether it reads as true, so the expected strings
    // show how each argument type arrives.
    w.on("ue_take", [&](Args a) {
        std::string line;
        for (const Value& v : a) {
            // Order of checks matters: a live Service first, then a data-window snapshot, then any
            // other object reference (live or destroyed), then a plain value.
            if (Service* s = objectArg<Service>(v).get()) line += "service " + s->className();
            else if (const DwObject* d = v.toDwObject()) line += "dwo " + d->name + "/" + d->band;
            else if (v.isObject()) line += v.toObject() ? "object" : "invalid";
            else line += "value " + v.toText();
            // A live object reads true and a destroyed one false; the data-window snapshot and the
            // number 7 read true as well.
            line += v.toBool() ? "+; " : "-; ";
        }
        seen.push_back(line);
        return Value();
    });
    Ref<Service> kept = create<Service>("nv_kept");
    Ref<Service> gone = create<Service>("nv_gone");
    Object plain("w_plain");
    DwObject hit;
    hit.type = "column";
    hit.name = "path";
    hit.band = "detail";
    hit.column = 4;
    hit.row = 2;
    // At trigger time nv_gone is still alive, so it arrives as a service; a raw pointer, a Ref
    // wrapped in Value and the address of a stack object are all accepted.
    w.trigger("ue_take", {kept.get(), Value(gone), &plain});
    // The posted arguments hold nv_gone weakly and copy hit, which is why the later rename and
    // destroy show up differently in the expected line.
    w.post("ue_take", {kept.get(), gone.get(), Value(hit), Value(7)});
    hit.name = "exe";  // the posted snapshot does not follow
    destroy(gone);
    // Also runs the ue_post_constructor events queued for both services; Service has no script for
    // them, and nv_gone is already destroyed.
    EventQueue::runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"service nv_kept+; service nv_gone+; object+; ",
                                              "service nv_kept+; invalid-; dwo path/detail+; value 7+; "}));
    // Equality: the same live object; every destroyed one reads as no object.
    EXPECT_EQ(Value(kept.get()), Value(kept));
    EXPECT_NE(Value(kept.get()), Value(&plain));
    EXPECT_EQ(Value(gone), Value(ObjectRef()));
    // The text of a data-window value is its name; this one is built from hit after the rename,
    // hence "exe".
    EXPECT_EQ(Value(hit).toText(), "exe");
    // objectArg gives an invalid reference when the object is not a Service.
    EXPECT_FALSE(objectArg<Service>(Value(&plain)).isValid());
    // Cleanup: kept is the only service still alive.
    destroy(kept);
}

// The modal loop drains posted events while waiting, so ue_init posted from open runs before
// runModal returns; the condition is checked again after each drain step.
TEST_F(EventsTest, PostInsideAModalLoopRunsThere) {
    Object dialog("w_response");
    bool open = false;
    dialog.on("open", [&](Args) {
        dialog.post("ue_init");
        return logged("open");
    });
    dialog.on("ue_init", [&](Args) {
        open = false;  // closes the dialog from its posted event
        return logged("ue_init");
    });
    Object caller("w_choose_product");
    caller.on("clicked", [&](Args) {
        open = true;
        dialog.trigger("open");
        // Returns once open is false; ue_init clears it, so the caller logs "returned after
        // close".
        EventLoop::runModal([&] { return !open; });
        return logged(open ? "returned while open" : "returned after close");
    });
    caller.trigger("clicked");
    EXPECT_EQ(g_log, (std::vector<std::string>{"open", "ue_init", "returned after close"}));
}

// Event names match regardless of letter case but otherwise exactly, so "ue_ok " with a trailing
// space and "" find no script and return an empty Value.
TEST_F(EventsTest, EventsWithoutScriptDoNothingAndNamesIgnoreLetterCase) {
    Object o("w_a");
    o.on("ue_ok", [](Args) { return Value(1); });
    o.on("UE_Cancel", [](Args) { return Value(2); });
    struct Case {
        std::string name;
        Value expected;
    };
    const Case cases[] = {{"ue_ok", Value(1)},     {"UE_OK", Value(1)}, {"Ue_Ok", Value(1)},
                          {"ue_cancel", Value(2)}, {"ue_print", Value()}, {"ue_ok ", Value()},
                          {"", Value()}};
    // The streamed name labels a failing case.
    for (const Case& c : cases) EXPECT_EQ(o.trigger(c.name), c.expected) << c.name;
    EXPECT_TRUE(o.hasEvent("UE_CANCEL"));
    // A later declaration in another case replaces the script; extend() finds it as well.
    o.on("UE_OK", [](Args) { return Value(3); });
    o.extend("Ue_oK", [](Args) { return logged("extended"); });
    // The trigger's result is the extension's empty value, not the 3 returned by the replaced
    // script.
    EXPECT_EQ(o.trigger("ue_ok"), Value());
    EXPECT_EQ(g_log, (std::vector<std::string>{"extended"}));
    o.post("UE_CANCEL");
    o.post("ue_ok");
    // UE_CANCEL only returns 2 and ue_ok logs "extended" once more, so the log grows to two
    // entries.
    EXPECT_TRUE(EventQueue::runPending());
    EXPECT_EQ(g_log.size(), 2u);
    o.post("ue_menu_clipboard");
    // A posted event with no script runs as a no-op and records no unhandled error.
    EXPECT_TRUE(EventQueue::runPending());
    EXPECT_EQ(Application::unhandledErrors().size(), 0u);
}

// The null reference throws inside ue_inner; neither "inner continued" nor "outer continued" is
// logged, because the error unwinds through both scripts to the posted event's boundary.
TEST_F(EventsTest, RuntimeErrorUnwindsToTheBoundaryAndHaltsThroughSystemError) {
    App app;
    Object window("w_product");
    Ref<Object> nothing;
    window.on("ue_inner", [&](Args) {
        // Dereferencing an empty Ref raises the runtime error "Null object reference".
        nothing->trigger("x");  // null object reference
        return logged("inner continued");
    });
    window.on("ue_outer", [&](Args) {
        window.trigger("ue_inner");
        return logged("outer continued");
    });
    window.post("ue_outer");
    // Queued before the halt but never run, even though it gets a script below before the drain
    // starts.
    window.post("ue_never");
    window.on("ue_never", [](Args) { return logged("ran after halt"); });
    EventQueue::runPending();
    // The error names the innermost event, ue_inner, not the posted ue_outer where the unwinding
    // stops.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"systemerror w_product.ue_inner: Null object reference", "close"}));
    EXPECT_TRUE(app.halted());
    EXPECT_EQ(app.errorCount(), 1);
    // The error carries a line number above zero.
    EXPECT_GT(app.error().line, 0);
    // A halted program queues nothing more.
    window.post("ue_never");
    EXPECT_EQ(EventQueue::pendingCount(), 0u);
}

// The close script throws; systemerror halts, but halting does not run close a second time, so
// closes stays at 1.
TEST_F(EventsTest, ErrorDuringCloseDoesNotEnterCloseAgain) {
    App app;
    int closes = 0;
    app.on("close", [&](Args) {
        ++closes;
        throw RuntimeError("Row 9 is out of range");
        return Value();
    });
    app.on("open", [](Args) { return logged("open"); });
    // exec runs open, the event loop and then close; the error arises in the last of these.
    app.exec("");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(app.errorCount(), 1);
    // The application object is named by the name given to Application, "pakomo".
    EXPECT_EQ(app.error().object, "pakomo");
    EXPECT_EQ(app.error().event, "close");
    EXPECT_EQ(app.error().text, "Row 9 is out of range");
    EXPECT_TRUE(app.closed());
}

// Class names are looked up regardless of letter case, so "NV_Registry" finds the class registered
// as "nv_registry".
TEST_F(EventsTest, MissingClassIsARuntimeErrorAndRegisteredClassesCreateByName) {
    App app;
    registerClass<Settings>("nv_registry");
    Object script("nv_build");
    Ref<Object> made;
    script.on("ue_run", [&](Args) {
        // Assigned before the failing lookup, so it stays valid when the next call raises the
        // error.
        made = createByName("NV_Registry");
        // An unregistered name is a runtime error whose text contains the name and whose event is
        // the running ue_run.
        createByName("nv_missing");
        return logged("continued");
    });
    script.trigger("ue_run");
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made->className(), "nv_registry");
    // as<T>() gives a valid reference only when the object really is a T.
    EXPECT_TRUE(made.as<Settings>().isValid());
    EXPECT_FALSE(made.as<App>().isValid());
    EXPECT_NE(app.error().text.find("nv_missing"), std::string::npos);
    EXPECT_EQ(app.error().event, "ue_run");
}

// Destroying an object inside its own event invalidates every reference at once, and its children
// go with it, their destructor scripts running after the parent's.
TEST_F(EventsTest, ReferencesReadInvalidAfterDestroyEvenFromTheObjectsOwnEvent) {
    Ref<Service> service = create<Service>();
    Ref<Object> asObject = service;
    // A child of service; destroying service destroys it as well.
    Ref<Service> child = createChild<Service>(*service, "nv_child");
    service->on("ue_close", [&](Args) {
        destroy(service);
        // Still inside its own event: the object is gone for every reference.
        return logged(std::string("valid inside=") + (service.isValid() ? "yes" : "no"));
    });
    service->trigger("ue_close");
    EXPECT_EQ(g_log, (std::vector<std::string>{"nv_a.constructor", "nv_child.constructor", "nv_a.destructor",
                                               "nv_child.destructor", "valid inside=no"}));
    EXPECT_FALSE(service.isValid());
    EXPECT_FALSE(asObject.isValid());
    EXPECT_FALSE(child.isValid());
    EXPECT_EQ(service.get(), nullptr);
    // Destroying an invalid reference does nothing and logs nothing.
    destroy(service);          // again: nothing
    EventQueue::runPending();  // the posted ue_post_constructor of destroyed objects are skipped
    // Still the five entries traced above: nothing ran for the destroyed objects.
    EXPECT_EQ(g_log.size(), 5u);
}

// An hourglass set in a nested event stays until the outermost event returns, then reverts to the
// arrow.
TEST_F(EventsTest, HourglassLastsForTheRestOfTheRunningEvent) {
    Object w("w_a");
    PointerShape inner = PointerShape::Arrow;
    std::vector<PointerShape> seen;
    // The listener records each actual shape change: one to the hourglass and one back.
    Pointer::setListener([&](PointerShape s) { seen.push_back(s); });
    w.on("ue_work", [&](Args) {
        Pointer::set(PointerShape::HourGlass);
        return Value();
    });
    w.on("ue_save", [&](Args) {
        w.trigger("ue_work");
        // Read after ue_work returned but while ue_save still runs: still the hourglass.
        inner = Pointer::current();
        return Value();
    });
    w.trigger("ue_save");
    EXPECT_EQ(inner, PointerShape::HourGlass);
    EXPECT_EQ(Pointer::current(), PointerShape::Arrow);
    EXPECT_EQ(Pointer::hourglassCount(), 1);
    EXPECT_EQ(seen, (std::vector<PointerShape>{PointerShape::HourGlass, PointerShape::Arrow}));
}

}  // namespace

namespace {

// A toolkit's loop as the ui layer binds it: schedule() arranges one later drain.
class FakeToolkitLoop : public EventLoop::Driver {
public:
    // Number of times the queue asked for a drain.
    int schedules = 0;
    bool quitCalled = false;
    // Only counts; the test drains by calling runPending itself.
    void schedule() override { ++schedules; }
    // Drains until quit is called or the queue is empty.
    void run() override {
        while (!quitCalled && EventQueue::pendingCount() > 0) EventQueue::runPending();
    }
    void quit() override { quitCalled = true; }
    void reset() override { quitCalled = false; }
    // Stops when done() holds or runPending reports that nothing ran.
    void runModal(const std::function<bool()>& done) override {
        while (!done() && EventQueue::runPending()) {
        }
    }
};

// schedule() is called only when the queue goes from empty to non-empty, so the second post adds
// no call, and a post made during a drain is taken by that same drain.
TEST_F(EventsTest, ToolkitDriverIsAskedOnceToDrainWhenTheQueueTurnsNonEmpty) {
    FakeToolkitLoop loop;
    EventLoop::setDriver(&loop);
    Object w("w_mdi_frame");
    w.on("ue_init", [](Args) { return logged("ue_init"); });
    w.on("ue_fileopen", [&](Args) {
        // Lands behind the ue_init already queued, so ue_init is logged twice.
        w.post("ue_init");  // posted while draining: the running drain takes it
        return logged("ue_fileopen");
    });
    w.post("ue_fileopen");
    w.post("ue_init");
    EXPECT_EQ(loop.schedules, 1);
    EventQueue::runPending();
    EXPECT_EQ(g_log, (std::vector<std::string>{"ue_fileopen", "ue_init", "ue_init"}));
    w.post("ue_init");
    // The queue was emptied by the drain, so this post schedules again.
    EXPECT_EQ(loop.schedules, 2);

    // The application's run: open, the loop, then close; halt ends the loop.
    App app;
    app.on("open", [&](Args a) {
        w.post("ue_fileopen");
        // The command-line text given to exec arrives as the open event's first argument.
        return logged("open " + a[0].toText());
    });
    g_log.clear();
    // Drops the ue_init posted above; otherwise it would run in the application's loop and add
    // another entry.
    EventQueue::clear();
    app.exec("-x");
    EXPECT_EQ(g_log, (std::vector<std::string>{"open -x", "ue_fileopen", "ue_init", "close"}));
    // A normal run closes without halting.
    EXPECT_FALSE(app.halted());
    EXPECT_TRUE(app.closed());
    // Removes the fake driver so later tests drain without one.
    EventLoop::setDriver(nullptr);
}

}  // namespace

namespace {

// The error names the object by objectName() ("cb_ok"), not by its class name; a std::out_of_range
// is caught too, its what() text becomes the error text, and the application halts.
TEST_F(EventsTest, ErrorNamesTheObjectByItsOwnNameAndNonRuntimeExceptionsAreCaughtToo) {
    struct Button : Object {
        Button() : Object("u_cb_a") {}
        std::string objectName() const override { return "cb_ok"; }
    };
    App app;
    Button b;
    b.on("clicked", [](Args) -> Value { throw std::out_of_range("vector index"); });
    b.trigger("clicked");
    EXPECT_EQ(app.error().object, "cb_ok");
    EXPECT_EQ(app.error().event, "clicked");
    EXPECT_EQ(app.error().text, "vector index");
    EXPECT_TRUE(app.halted());
}

}  // namespace
