// The services' base: the post-constructor hook, the one wait window and its count; the string
// array object; the parameter record's unbounded arrays.
#include "core/CoreFixture.h"

#include "authoring/core/nv_a.h"
#include "authoring/core/nv_string_array.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/Window.h"

namespace {

using core_test::CoreFixture;
using core_test::settle;
using pakomo::nv_a;

// Counters of the test window's "open" and "close" events; SetUp resets both so each test counts
// from zero.
int g_waitOpens = 0;
int g_waitCloses = 0;

// SetUp registers this class under "w_moment_aub", so the wait window that services open is this
// class, and its handlers count every open and close.
class TestWaitWindow : public runtime::Window {
public:
    TestWaitWindow() : runtime::Window("w_moment_aub", runtime::WindowKind::Popup) {
        on("open", [](runtime::Args) {
            ++g_waitOpens;
            return runtime::Value();
        });
        on("close", [](runtime::Args) {
            ++g_waitCloses;
            return runtime::Value();
        });
    }
};

class ServiceBaseTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // Registering before any service waits makes the application build a TestWaitWindow rather
        // than the registered default.
        runtime::registerClass<TestWaitWindow>("w_moment_aub");
        g_waitOpens = g_waitCloses = 0;
    }
    // False when the application holds no wait window yet, as well as when the window exists but
    // is closed.
    bool waitWindowOpen() {
        runtime::Window* w = application().w_moment_aub.get();
        return w && w->isOpen();
    }
};

// A descendant's hook sees the service already stored by the script that created it.
class HookedService : public nv_a {
public:
    explicit HookedService(runtime::Ref<nv_a>* slot) : nv_a("hooked") {
        extend("constructor", [this](runtime::Args) {
            order.push_back("constructor");
            return runtime::Value();
        });
        // The hook compares the creating script's slot with this object. It records "post-stored"
        // only if the script had already stored the service when the hook ran.
        on("ue_post_constructor", [this, slot](runtime::Args) {
            order.push_back(slot->get() == this ? "post-stored" : "post-not-stored");
            return runtime::Value();
        });
    }
    std::vector<std::string> order;
};

// create() and the store into slot happen inside one triggered event. The post-constructor hook
// must therefore be queued, not called during create(). Otherwise it would see an empty slot and
// record "post-not-stored".
TEST_F(ServiceBaseTest, PostConstructorRunsAfterTheCreatingScriptHasStoredTheService) {
    runtime::Ref<nv_a> slot;
    runtime::Ref<HookedService> service;
    application().on("ue_test_create", [&](runtime::Args) {
        service = runtime::create<HookedService>(&slot);
        slot = service;
        return runtime::Value();
    });
    application().trigger("ue_test_create");
    // Right after the event only the constructor has run; settle() then drains the queue and runs
    // the hook.
    EXPECT_EQ(service->order, std::vector<std::string>{"constructor"});
    settle();
    EXPECT_EQ(service->order, (std::vector<std::string>{"constructor", "post-stored"}));
    runtime::destroy(service);
}

// Each service keeps its own count. Two sets open the window once, and it stays open until the
// count falls back to zero. A clear at zero leaves both the service's and the application's count
// at 0 rather than negative.
TEST_F(ServiceBaseTest, NestedWaitsOfOneServiceShowTheWindowOnceAndUnmatchedClearsAreIgnored) {
    runtime::Ref<nv_a> a = runtime::create<nv_a>();
    a->fnv_clear_wait();  // unmatched: nothing happens
    EXPECT_EQ(a->ii_wait_open_count, 0);
    EXPECT_EQ(g_waitOpens, 0);

    a->fnv_set_wait();
    a->fnv_set_wait();
    EXPECT_EQ(g_waitOpens, 1);
    EXPECT_TRUE(waitWindowOpen());
    a->fnv_clear_wait();
    EXPECT_TRUE(waitWindowOpen());
    a->fnv_clear_wait();
    EXPECT_FALSE(waitWindowOpen());
    EXPECT_EQ(g_waitCloses, 1);
    a->fnv_clear_wait();
    EXPECT_EQ(a->ii_wait_open_count, 0);
    EXPECT_EQ(application().wait_open_count, 0);
    runtime::destroy(a);
}

// The application's count spans services. At the second a->fnv_clear_wait(), a's own count is
// already 0, so the application's count must stay at b's 1.
TEST_F(ServiceBaseTest, TheWindowStaysWhileAnyServiceWaitsAndGoesWithTheLastOne) {
    runtime::Ref<nv_a> a = runtime::create<nv_a>();
    runtime::Ref<nv_a> b = runtime::create<nv_a>();
    a->fnv_set_wait();
    b->fnv_set_wait();
    a->fnv_clear_wait();
    EXPECT_TRUE(waitWindowOpen()) << "b still works";
    b->fnv_set_wait();
    b->fnv_clear_wait();
    EXPECT_TRUE(waitWindowOpen());
    a->fnv_clear_wait();  // a has nothing left to clear: must not take b's wait
    EXPECT_TRUE(waitWindowOpen());
    b->fnv_clear_wait();
    EXPECT_FALSE(waitWindowOpen());
    EXPECT_EQ(g_waitOpens, 1);
    runtime::destroy(a);
    runtime::destroy(b);
}

// Destroying a service with a count of 2 must hand both back at once, closing the window and
// bringing the application's count to 0.
TEST_F(ServiceBaseTest, AServiceDestroyedWhileWaitingGivesItsWaitsBack) {
    runtime::Ref<nv_a> a = runtime::create<nv_a>();
    a->fnv_set_wait();
    a->fnv_set_wait();
    runtime::destroy(a);
    EXPECT_FALSE(waitWindowOpen());
    EXPECT_EQ(application().wait_open_count, 0);
}

TEST_F(ServiceBaseTest, StringArrayStartsEmpty) {
    runtime::Ref<pakomo::nv_string_array> strings = runtime::create<pakomo::nv_string_array>();
    EXPECT_TRUE(strings->ls_string.empty());
    runtime::destroy(strings);
}

// The arrays are indexed from 1. get() past the end returns the type's empty value without growing
// the array: after get(3), writing [2] still gives upperbound 2. operator[] at 0 and get(-1)
// throw.
TEST_F(ServiceBaseTest, ParameterRecordArraysGrowFromOneAndReadUnsetElementsAsEmpty) {
    pakomo::s_pass& pass = application().g_str_pass;
    EXPECT_EQ(pass.string.get(3), "");
    EXPECT_EQ(pass.number.get(1), 0);
    EXPECT_FALSE(pass.boolean.get(2));
    EXPECT_FALSE(pass.datastore.get(1).isValid());
    pass.string[2] = "project";
    EXPECT_EQ(pass.string.upperbound(), 2);
    EXPECT_EQ(pass.string.get(1), "");
    EXPECT_EQ(pass.string[2], "project");
    EXPECT_THROW(pass.string[0], runtime::RuntimeError);
    EXPECT_THROW(pass.number.get(-1), runtime::RuntimeError);
}

}  // namespace
