// The application object: start-up with a data source that fails and with one that works, the
// shut-down's compaction and release of the services, the fatal-error box.
#include "core/CoreFixture.h"

#include <QPixmap>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/core/nv_message.h"
#include "authoring/core/nv_registry_create_setup.h"
#include "runtime/core/Dispatch.h"
#include "runtime/services/RegistryFunctions.h"
#include "runtime/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using core_test::CoreFixture;
using core_test::settle;
using runtime::Value;

// Registry root under which the tests write the Db\Dsn and Help\Path settings; the
// working-data-source test also expects gnv_registry's is_appl_root to equal it.
const std::string kRoot = "HKEY_CURRENT_USER\\Software\\RUX\\Pakomo 1.0e";

// What the stand-ins of the other subsystems' classes saw, in order.
std::vector<std::string> g_journal;
// Set by open() only for the span of the trigger. ue_init and ue_fileopen append " inside open"
// while it is set, so a journal without that suffix shows they ran later, from the posted queue on
// settle().
bool g_openRunning = false;

pakomo::pakomo& program() { return pakomo::app(); }

class Logo : public runtime::Window {
public:
    Logo() : runtime::Window("w_logo", runtime::WindowKind::Popup) {
        on("open", [](runtime::Args) {
            g_journal.push_back("w_logo open");
            return Value();
        });
        on("close", [](runtime::Args) {
            g_journal.push_back("w_logo close");
            return Value();
        });
    }
};

class Frame : public runtime::FrameWindow {
public:
    Frame() : runtime::FrameWindow("w_mdi_frame") {
        on("open", [this](runtime::Args) {
            g_journal.push_back("w_mdi_frame open");
            // Posted, not called, so ue_init waits until open has returned; settle() is what runs
            // it.
            post("ue_init");
            return Value();
        });
        on("ue_init", [](runtime::Args) {
            g_journal.push_back(std::string("ue_init") + (g_openRunning ? " inside open" : ""));
            return Value();
        });
        on("ue_fileopen", [](runtime::Args) {
            g_journal.push_back("ue_fileopen " + program().g_str_pass.string.get(1) +
                                (g_openRunning ? " inside open" : ""));
            return Value();
        });
    }
};

// A service stand-in that notes its creation, whether the message service existed by then, and
// whether the database was still connected when it went.
template <class Base>
class Service : public Base {
public:
    // The name is captured by value because the handlers outlive this constructor's argument. "
    // before gnv_message" or " while connected" in the journal marks a service made before the
    // message service or destroyed before the database was disconnected; the expected journals
    // contain neither.
    explicit Service(std::string name) : Base(name) {
        this->on("constructor", [name](runtime::Args) {
            g_journal.push_back("create " + name + (program().gnv_message ? "" : " before gnv_message"));
            return Value();
        });
        this->on("destructor", [name](runtime::Args) {
            g_journal.push_back("destroy " + name + (program().sqlca.isConnected() ? " while connected" : ""));
            return Value();
        });
    }
};

class ProjectService : public core_test::StandInProjectService {
public:
    ProjectService() {
        extend("constructor", [](runtime::Args) {
            g_journal.push_back("create nv_create_setup");
            return Value();
        });
        extend("destructor", [](runtime::Args) {
            g_journal.push_back("destroy nv_create_setup");
            return Value();
        });
    }
};

class ApplicationTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_journal.clear();
        pakomo::registerCoreLayouts();
        runtime::registerClass<Logo>("w_logo");
        runtime::registerClass<Frame>("w_mdi_frame");
        runtime::registerClass<ProjectService>("nv_create_setup");
        runtime::registerClass("nv_winapi", [] { return std::make_unique<Service<runtime::Object>>("nv_winapi"); });
        runtime::registerClass("nv_regobjects", [] { return std::make_unique<Service<pakomo::nv_a>>("nv_regobjects"); });
        // Clears g_openRunning from inside the open event as well as after the trigger in open().
        application().extend("open", [](runtime::Args) {
            g_openRunning = false;
            return Value();
        });
    }
    // Triggers the application's open with one empty string argument, marking the span in
    // g_openRunning.
    void open() {
        g_openRunning = true;
        application().trigger("open", {Value("")});
        g_openRunning = false;
    }
    // True when any open window's class is w_mdi_frame.
    bool frameOpen() {
        for (runtime::Window* w : runtime::Window::openWindows())
            if (w->className() == "w_mdi_frame") return true;
        return false;
    }
};

// The tests that start with a working data source: on each database system.
class ApplicationDatabaseTest : public ApplicationTest,
                                public ::testing::WithParamInterface<testing_support::DatabaseSystem> {
protected:
    // Skips, with the reason from source.unavailable, when no data source can be made on this
    // database system.
    void SetUp() override {
        ApplicationTest::SetUp();
        source = core_test::createProjectDataSource(GetParam());
        if (!source) GTEST_SKIP() << source.unavailable;
    }
    testing_support::ProjectDataSource source;
};

// Runs each ApplicationDatabaseTest test once per database system.
INSTANTIATE_DATABASE_TEST_SUITE_P(ApplicationDatabaseTest);

TEST_F(ApplicationTest, AFailedConnectionShowsOneBoxAndOpensNoFrame) {
    // dbParm is built from this value: "NoSuchSource" gives "Connectstring='DSN=NoSuchSource'".
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", "NoSuchSource"));
    // The help file is this path plus "\Pakomo 1.hlp": "C:\Help" gives "C:\Help\Pakomo 1.hlp".
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Help", "Path", "C:\\Help"));
    // Queues the answer, button 1, for the one box expected.
    boxes.answer(1);
    open();
    settle();

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Error opening database");
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_EQ(boxes.shown()[0].buttons, runtime::MessageButtons::Ok);
    EXPECT_EQ(boxes.shown()[0].text, application().sqlca.sqlErrText);
    EXPECT_FALSE(boxes.shown()[0].text.empty());
    EXPECT_EQ(application().sqlca.dbParm, "Connectstring='DSN=NoSuchSource'");
    EXPECT_EQ(application().gs_helpfile, "C:\\Help\\Pakomo 1.hlp");
    // Only the logo opened and closed: no service was created and no frame opened.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"w_logo open", "w_logo close"}));
    // Of the services, only the registry service exists after a failed connection.
    EXPECT_TRUE(application().gnv_registry.isValid());
    EXPECT_FALSE(application().gnv_message.isValid());
    EXPECT_FALSE(application().gnv_create_setup.isValid());
    EXPECT_FALSE(application().gnv_win32api.isValid());
    EXPECT_FALSE(application().gnv_regobjects.isValid());
    EXPECT_TRUE(runtime::Window::openWindows().empty());
    // The settings are left as they were, for the next start.
    EXPECT_EQ(runtime::registry::getString(kRoot + "\\Db", "Dsn"), "NoSuchSource");
}

TEST_F(ApplicationTest, TheProgramEndsWhenOpenReturnsWithoutAWindow) {
    int closes = 0;
    application().extend("close", [&](runtime::Args) {
        ++closes;
        return Value();
    });
    boxes.answer(1);
    // exec returns 0 once open leaves no window, after the close event has run once.
    EXPECT_EQ(application().exec(""), 0);  // returns: no event loop waits for a window that never opens
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(closes, 1);
}

TEST_F(ApplicationTest, WithoutSettingsTheHelpFileIsAtTheRootAndTheEmptyDataSourceIsRefused) {
    boxes.answer(1);
    open();
    // With no Help\Path the empty path still gets its separator: "" gives "\Pakomo 1.hlp".
    EXPECT_EQ(application().gs_helpfile, "\\Pakomo 1.hlp");
    EXPECT_EQ(application().sqlca.dbParm, "Connectstring='DSN='");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Error opening database");
    EXPECT_FALSE(boxes.shown()[0].text.empty());
    EXPECT_FALSE(frameOpen());
}

TEST_F(ApplicationTest, ADataSourceNameThatWouldAddConnectionAttributesIsRefused) {
    const std::string dsn = core_test::createProjectDataSource().dsn;
    // The setting closes the quoted DSN and appends a Database attribute pointing at stray.db; the
    // test expects no connection and no such file afterwards.
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", dsn + "';Database=" +
                                                 (testing_support::processFolder() / "stray.db").string()));
    boxes.answer(1);
    open();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Error opening database");
    EXPECT_FALSE(application().sqlca.isConnected());
    EXPECT_FALSE(std::filesystem::exists(testing_support::processFolder() / "stray.db"));
}

TEST_P(ApplicationDatabaseTest, AWorkingDataSourceCreatesTheServicesInOrderAndOpensTheChooserAfterOpen) {
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", source.dsn));
    // Taken before open so the check below is relative: open must show the hourglass at least once
    // more.
    const int hourglasses = runtime::Pointer::hourglassCount();
    open();

    // The order of creation: the project service, then nv_winapi, then nv_regobjects, all before
    // the frame opens; the logo closes last.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"w_logo open", "create nv_create_setup", "create nv_winapi",
                                                   "create nv_regobjects", "w_mdi_frame open", "w_logo close"}));
    EXPECT_TRUE(application().gnv_message.isValid());
    EXPECT_TRUE(application().sqlca.isConnected());
    EXPECT_FALSE(application().sqlca.autoCommit);
    EXPECT_GT(runtime::Pointer::hourglassCount(), hourglasses);
    EXPECT_EQ(runtime::garbageCollectionLog().interval, 999999);

    const pakomo::s_pass& pass = application().g_str_pass;
    EXPECT_EQ(pass.app_name, "Pakomo");
    EXPECT_EQ(pass.major_version, "1");
    EXPECT_EQ(pass.minor_version, "0e");
    EXPECT_EQ(pass.full_appname, "Pakomo 1.0e");
    EXPECT_EQ(pass.language, "english");
    EXPECT_EQ(pass.dbms_type, "");
    EXPECT_EQ(application().microHelpDefault(), "Holvane");
    EXPECT_EQ(application().dwMessageTitle(), "Serious error");
    EXPECT_FALSE(QPixmap(QString::fromStdString(pass.icon_bmp)).isNull()) << pass.icon_bmp;
    EXPECT_EQ(application().gnv_registry->is_appl_root, kRoot);

    settle();
    // Skips the six entries made during open; ue_init and ue_fileopen follow only after settle(),
    // without " inside open".
    EXPECT_EQ(std::vector<std::string>(g_journal.begin() + 6, g_journal.end()),
              (std::vector<std::string>{"ue_init", "ue_fileopen choose_product"}));
    EXPECT_TRUE(frameOpen());
    EXPECT_TRUE(boxes.shown().empty());
    // The message service reads the database it was connected to.
    boxes.answer(2);
    // Message 15 is read from the connected database and its box returns the queued answer 2.
    EXPECT_EQ(application().gnv_message->fnv_display_message(15, "Alpha, 1.0"), 2);
}

TEST_P(ApplicationDatabaseTest, ShutDownPacksEveryTableInOrderEvenWhenEachFailsThenReleasesTheServices) {
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", source.dsn));
    open();
    settle();
    g_journal.clear();
    std::vector<std::string> sent;
    application().sqlca.statementTrace = [&](std::string_view statement, long code) {
        sent.push_back(std::string(statement) + (code == 0 ? "" : " failed"));
    };
    // Every table gone: each PACK fails, and the next one is still sent.
    for (const char* table : {"FILE", "FILEGRP", "MAINTEXT", "PRODUCT", "PROGGRP", "PROGRESS", "README", "REGKEYS",
                              "STRINGS", "WCREGRP", "WFINISH", "WINDOWS", "WLICAGR", "WMAIN", "WUSER", "WWELCOME"})
        ASSERT_EQ(application().sqlca.executeImmediate(std::string("DROP TABLE ") + table), 0);
    application().sqlca.commit();
    sent.clear();

    // The pass count belongs to the process, shared by every test, so only the increase made by
    // close is checked.
    const int collected = runtime::garbageCollectionLog().passes;  // the log is the process's
    // Every PACK fails because its table was dropped, yet all sixteen are sent in the same order;
    // only then is the database disconnected and the services released.
    application().trigger("close");
    const std::vector<std::string> expected = {
        "PACK File failed",     "PACK Filegrp failed", "PACK Maintext failed", "PACK Product failed",
        "PACK Proggrp failed",  "PACK Progress failed", "PACK Readme failed",  "PACK Regkeys failed",
        "PACK Strings failed",  "PACK Wcregrp failed", "PACK Wfinish failed",  "PACK Windows failed",
        "PACK Wlicagr failed",  "PACK Wmain failed",   "PACK Wuser failed",    "PACK Wwelcome failed"};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(application().sqlca.autoCommit);
    EXPECT_FALSE(application().sqlca.isConnected());
    // gnv_registry and gnv_message are this subsystem's: seen through their references.
    EXPECT_FALSE(application().gnv_registry.isValid());
    EXPECT_FALSE(application().gnv_message.isValid());
    // Destruction follows the order of creation, with the database already disconnected.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"destroy nv_create_setup", "destroy nv_winapi", "destroy nv_regobjects"}));
    EXPECT_EQ(runtime::garbageCollectionLog().passes, collected + 1);
}

// The sixteen PACK statements all succeed; the database comes out whole, its rows kept, and on
// SQLite compact (no page left free), however many of them the data source answered without a copy.
TEST_P(ApplicationDatabaseTest, ShutDownPacksEveryTableAndLeavesTheDatabaseWholeAndCompact) {
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", source.dsn));
    open();
    settle();
    runtime::Transaction& sqlca = application().sqlca;
    // 200 rows of 1500 characters, then all but IDs 0 to 2 deleted, leave many free pages for the
    // packs to give back.
    ASSERT_EQ(sqlca.executeImmediate("CREATE TABLE PACKED (ID integer, TEXT varchar(2000))"), 0) << sqlca.sqlErrText;
    for (int id = 0; id < 200; ++id)
        ASSERT_EQ(sqlca.executeImmediate("INSERT INTO PACKED VALUES (" + std::to_string(id) + ", '" +
                                         std::string(1500, char('a' + id % 26)) + "')"),
                  0)
            << sqlca.sqlErrText;
    ASSERT_EQ(sqlca.executeImmediate("DELETE FROM PACKED WHERE ID >= 3"), 0);
    // Committed before close so the deletions are in the database the PACK statements work on.
    ASSERT_EQ(sqlca.commit(), 0);
    std::vector<std::string> sent;
    sqlca.statementTrace = [&](std::string_view statement, long code) {
        sent.push_back(std::string(statement) + (code == 0 ? "" : " failed"));
    };

    application().trigger("close");
    EXPECT_EQ(sent, (std::vector<std::string>{"PACK File", "PACK Filegrp", "PACK Maintext", "PACK Product",
                                              "PACK Proggrp", "PACK Progress", "PACK Readme", "PACK Regkeys",
                                              "PACK Strings", "PACK Wcregrp", "PACK Wfinish", "PACK Windows",
                                              "PACK Wlicagr", "PACK Wmain", "PACK Wuser", "PACK Wwelcome"}));
    EXPECT_FALSE(sqlca.isConnected());

    // A fresh transaction on the same DSN checks what close left behind.
    runtime::Transaction after;
    after.dbms = "ODBC";
    after.dbParm = "Connectstring='DSN=" + source.dsn + "'";
    ASSERT_EQ(after.connect(), 0) << after.sqlErrText;
    runtime::SqlRow row;
    ASSERT_EQ(after.selectInto("SELECT COUNT(*), MIN(TEXT), MAX(TEXT) FROM PACKED", {}, row), 0) << after.sqlErrText;
    // The three rows left hold 'a' + 0%26, 'a' + 1%26 and 'a' + 2%26 repeated: 'a'×1500 is the
    // minimum and 'c'×1500 the maximum.
    EXPECT_EQ(row, (runtime::SqlRow{runtime::SqlCell("3"), runtime::SqlCell(std::string(1500, 'a')),
                                    runtime::SqlCell(std::string(1500, 'c'))}));
    if (source.system == testing_support::DatabaseSystem::SQLite) {
        ASSERT_EQ(after.selectInto("PRAGMA integrity_check", {}, row), 0);
        EXPECT_EQ(row, (runtime::SqlRow{runtime::SqlCell("ok")}));
        ASSERT_EQ(after.selectInto("PRAGMA freelist_count", {}, row), 0);
        EXPECT_EQ(row, (runtime::SqlRow{runtime::SqlCell("0")})) << "the pages of the deleted rows are given back";
    }
    // Drops the table and disconnects so the data source is left as the other tests expect it.
    after.executeImmediate("DROP TABLE PACKED");
    after.commit();
    after.disconnect();
}

// Open fails here, as no Dsn is set.
TEST_F(ApplicationTest, ShutDownAfterAFailedConnectionTriesEverythingAndReleasesOnlyTheSettings) {
    boxes.answer(1);
    open();
    std::vector<std::string> sent;
    application().sqlca.statementTrace = [&](std::string_view statement, long code) {
        sent.push_back(std::string(statement) + (code == 0 ? "" : " failed"));
    };
    application().trigger("close");
    // All sixteen PACK statements are still tried on the unconnected transaction, and each fails.
    ASSERT_EQ(sent.size(), 16u);
    EXPECT_EQ(sent.front(), "PACK File failed");
    EXPECT_EQ(sent.back(), "PACK Wwelcome failed");
    EXPECT_FALSE(application().gnv_registry.isValid());
    // Only the logo's open and close are journalled: no service existed, so none was destroyed.
    EXPECT_TRUE(g_journal.size() == 2u) << "no other service existed to be destroyed";
}

TEST_F(ApplicationTest, ARuntimeErrorShowsTheFatalErrorBoxByteForByteAndClosesTheProgram) {
    int closes = 0;
    application().extend("close", [&](runtime::Args) {
        ++closes;
        return Value();
    });
    // A handler that throws stands for a runtime error raised in a script event; the application
    // catches it and shows the fatal-error box.
    application().on("ue_break", [](runtime::Args) -> Value {
        throw runtime::RuntimeError("w_test", "ue_break", 42, "Null object reference");
    });
    boxes.answer(1);
    application().trigger("ue_break");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Fatal error");
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::Information);
    // Lines end in \r and the labels are followed by tabs: object, event, line and error text come
    // from the RuntimeError's four arguments.
    EXPECT_EQ(boxes.shown()[0].text,
              "A fatal error has occured. The application will shut down after closing this window.\r"
              "Please call your supplier and provide the following information:\r\r"
              "Object:\t\tw_test\rEvent:\t\tue_break\rLine:\t\t42\rError:\t\tNull object reference");
    EXPECT_EQ(closes, 1);
    // The program counts as halted and its close event ran once.
    EXPECT_TRUE(application().halted());
}

TEST_P(ApplicationDatabaseTest, AClassThatIsNotBuiltEndsInTheFatalErrorBox) {
    ASSERT_TRUE(runtime::registry::setString(kRoot + "\\Db", "Dsn", source.dsn));
    // Re-registered with a factory that returns an empty pointer, so creating nv_regobjects fails
    // during open.
    runtime::registerClass("nv_regobjects", [] { return std::unique_ptr<runtime::Object>(); });
    boxes.answer(1);
    open();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Fatal error");
    // The error is reported against the open event, where the service is created.
    EXPECT_NE(boxes.shown()[0].text.find("Event:\t\topen\r"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_TRUE(application().halted());
    // The database is no longer connected, so the shut-down ran after the fatal-error box.
    EXPECT_FALSE(application().sqlca.isConnected()) << "the shut-down ran";
}

}  // namespace
