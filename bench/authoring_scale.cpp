// The authoring program on products of 1,000, 10,000 and 100,000 files (groups of 100 files under
// 100 components, with string variables and registry entries), each step timed against a baseline
// measured in the same run:
//
//   project_open   the project window until its tree and the first file group's files show;
//                  baseline: a bare ODBC fetch of the rows it reads
//   file_add       10,000 files added through the file dialog's answers (32 names each, as the
//                  dialog gives them) with the duplicate search after each; baseline: the same
//                  answers' folders read and stored as the product's setting and their rows
//                  inserted into a row set, without any search
//   project_save   saving those files; baseline: one prepared INSERT of the same rows, executed
//                  per row in one transaction
//   summary        the summary report; baseline: a bare fetch of its rows and each file's length
//   duplicate      copying the product; baseline: one INSERT ... SELECT per table
//   delete         deleting the copy; baseline: one DELETE per table
//   db_build       a build read from the database; baseline: the writer given the same product
//
// It prints one line per step and size, the ratios at the largest size and authoring_growth: the
// largest time ratio between 10,000 and 100,000 files over all steps (10 when time grows with the
// product), and writer_seconds: the writer's time at the largest size, the baseline of db_build.
//
// Usage: bench_authoring_scale [--postgres] [files ...]
//   (a temporary SQLite database and data source are made; --postgres makes a database on the
//   server that RUX_TEST_POSTGRES names, as scripts/test-postgres.sh prints it)
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/core/nv_registry_create_setup.h"
#include "authoring/core/pakomo.h"
#include "authoring/menus/m_a.h"
#include "authoring/project/nv_create_setup.h"
#include "authoring/windows/w_mdi_frame.h"
#include "authoring/windows/w_summary.h"
#include "bench/BenchCommon.h"
#include "libraries/build/ProjectReader.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/build/nv_build.h"
#include "libraries/duplicate/nv_duplicate.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/w_project.h"
#include "platform/Machine.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/QtRuntime.h"
#include "runtime/ui/Services.h"
#include "standard/register_standard.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::die;
using bench::seconds;

namespace {

const char* kDsn = "rux_bench_authoring";
constexpr int kComponents = 100;
constexpr int kGroupSize = 100;
constexpr int kStrings = 100;
constexpr int kAdded = 10000;
constexpr int kAnswer = 32;  // names per answer of the file dialog

// The bare connection with the two baselines of its own: a table's columns and the files' INSERT.
class Bare : public bench::Bare {
public:
    using bench::Bare::Bare;
    // The names of a table's columns, in order.
    std::vector<std::string> columns(const std::string& table) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, handle(), &st);
        // The condition matches no row, so the statement returns an empty result whose description
        // still lists every column, and no data is read.
        std::string sql = "SELECT * FROM " + table + " WHERE 1 = 0";
        if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) die(sql);
        SQLSMALLINT count = 0;
        SQLNumResultCols(st, &count);
        std::vector<std::string> out;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
            SQLCHAR name[128];
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st, c, name, sizeof name, &length, &type, &size, &digits, &nullable);
            // SQLDescribeCol writes a terminated name into the buffer, cutting a name longer than
            // 127 bytes, so each entry is usable as a C string.
            out.emplace_back(reinterpret_cast<const char*>(name));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return out;
    }
    // The FILE rows of `rows`, through one prepared INSERT in one transaction.
    void insertFiles(const std::vector<std::vector<std::string>>& rows) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, handle(), &st);
        const char* sql =
            "INSERT INTO FILE (ID, PRODID, FILEGRPID, PATH, README, EXE, LINKTEXT, SHARED) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        if (!SQL_SUCCEEDED(SQLPrepare(st, (SQLCHAR*)sql, SQL_NTS)))
            die("prepare: " + bench::diagnostics(SQL_HANDLE_STMT, st));
        // The parameters are bound once to these locals; each SQLExecute reads their current
        // values, so the loop below only rewrites the buffers.
        SQLBIGINT id = 0, prodid = 0, group = 0;
        double readme = 0, exe = 0, shared = 0;
        char path[256] = {}, link[2] = {};
        // LINKTEXT's length stays SQL_NULL_DATA, so every row gets a null link text; README, EXE
        // and SHARED stay 0.
        SQLLEN pathLength = 0, linkLength = SQL_NULL_DATA, zero = 0;
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &id, 0, &zero);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &prodid, 0, &zero);
        SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &group, 0, &zero);
        SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 254, 0, path, sizeof path,
                         &pathLength);
        SQLBindParameter(st, 5, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &readme, 0, &zero);
        SQLBindParameter(st, 6, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &exe, 0, &zero);
        SQLBindParameter(st, 7, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, link, sizeof link,
                         &linkLength);
        SQLBindParameter(st, 8, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &shared, 0, &zero);
        for (const auto& r : rows) {
            // Only the first four strings of a row are used: id, product, file group and path, in
            // that order.
            id = std::atoll(r[0].c_str());
            prodid = std::atoll(r[1].c_str());
            group = std::atoll(r[2].c_str());
            // snprintf keeps at most 255 bytes of the path, so a longer path is cut rather than
            // overrunning the bound buffer.
            std::snprintf(path, sizeof path, "%s", r[3].c_str());
            pathLength = static_cast<SQLLEN>(std::strlen(path));
            if (!SQL_SUCCEEDED(SQLExecute(st))) die("insert: " + bench::diagnostics(SQL_HANDLE_STMT, st));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        // One commit after all rows is what makes the baseline a single transaction.
        commit();
    }
};

// The ANSI driver of psqlODBC.
fs::path postgresDriver() {
    std::error_code ec;
    // Each library folder is tried at its odbc subfolder, then directly, then in every folder one
    // level below; the error code keeps a missing folder from throwing.
    for (const fs::path& lib : {fs::path("/usr/lib"), fs::path("/usr/lib64"), fs::path("/usr/local/lib")}) {
        for (const fs::path& candidate : {lib / "odbc" / "psqlodbca.so", lib / "psqlodbca.so"})
            if (fs::exists(candidate, ec)) return candidate;
        for (fs::directory_iterator it(lib, ec), end; !ec && it != end; it.increment(ec)) {
            fs::path candidate = it->path() / "odbc" / "psqlodbca.so";
            if (fs::exists(candidate, ec)) return candidate;
        }
    }
    // An empty path means no driver was found; main stops with a message then.
    return {};
}

// The best time of all rounds, kept for each side on its own; the two minimums need not come from
// the same round.
struct Step {
    // 1e30 lets the first keep replace both values.
    double implementation = 1e30, baseline = 1e30;
    void keep(double i, double b) {
        implementation = std::min(implementation, i);
        baseline = std::min(baseline, b);
    }
    // For example an implementation of 0.6 s against a baseline of 0.2 s gives 3.0; above 1 the
    // program is slower than the bare work.
    double ratio() const { return implementation / baseline; }
};

// The order must match StepId, which indexes both this table and the steps vectors.
const char* const kStepNames[] = {"project_open", "file_add", "project_save", "summary",
                                  "duplicate",    "delete",   "db_build"};
enum StepId { Open, Add, Save, Summary, Duplicate, Delete, Build, StepCount };

// Answers the file dialog with the next names of a list, at most kAnswer at a time.
class Answers : public runtime::FileDialogProvider {
public:
    // Installing itself on construction and restoring the previous provider in the destructor ties
    // the answers to this object's scope.
    Answers(std::string folder, std::vector<std::string> names)
        : folder_(std::move(folder)), names_(std::move(names)) {
        previous_ = runtime::setFileDialogProvider(this);
    }
    ~Answers() override { runtime::setFileDialogProvider(previous_); }
    runtime::FileOpenAnswer open(const runtime::FileOpenRequest&) override {
        runtime::FileOpenAnswer a;
        // With 10,000 names this gives 312 answers of 32 and a last one of 16, 313 in all.
        const size_t n = std::min<size_t>(kAnswer, names_.size() - next_);
        // Once every name is given out the answer is left default, with no files.
        if (n == 0) return a;
        a.result = 1;
        a.folder = folder_;
        a.files.assign(names_.begin() + static_cast<std::ptrdiff_t>(next_),
                       names_.begin() + static_cast<std::ptrdiff_t>(next_ + n));
        next_ += n;
        return a;
    }
    bool done() const { return next_ >= names_.size(); }

private:
    std::string folder_;
    std::vector<std::string> names_;
    size_t next_ = 0;
    runtime::FileDialogProvider* previous_;
};

class Bench {
public:
    Bench(pakomo::pakomo& app, fs::path folder, std::string dsn)
        : app_(app), folder_(std::move(folder)), dsn_(std::move(dsn)) {}

    // One product of `files` files as product `prodid`, its files on disk.
    void generate(int prodid, int files) {
        const std::string p = std::to_string(prodid), n = std::to_string(files);
        // At least one group; 1,000 files make 10 groups, and file f lies in group (f - 1) / 100 +
        // 1, so f = 250 is in g3.
        const int groups = std::max(1, files / kGroupSize);
        const fs::path sources = folder_ / ("sources" + p);
        for (int g = 1; g <= groups; ++g) fs::create_directories(sources / ("g" + std::to_string(g)));
        for (int f = 1; f <= files; ++f) {
            std::ofstream out(sources / ("g" + std::to_string((f - 1) / kGroupSize + 1)) /
                              ("f" + std::to_string(f) + ".txt"));
            // The line length varies with f (64 to 263 letters), so the files differ in size and
            // the summary has real sums to add.
            out << "file " << f << " of product " << prodid << ": "
                << std::string(static_cast<size_t>(64 + f % 200), 'a' + f % 26) << "\n";
        }
        const std::string src = sources.string();
        // Any nonzero SQLCA code ends the program with the statement and its error text.
        auto run = [&](const std::string& sql) {
            if (app_.sqlca.executeImmediate(sql) != 0) die(sql + ": " + app_.sqlca.sqlErrText);
        };
        // The recursive CTE counts i from 1 to count; the INSERT selects its rows from n, so one
        // statement makes the whole series on SQLite and PostgreSQL alike.
        auto series = [&](const std::string& count, const std::string& insert) {
            run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ") " +
                insert);
        };
        // The VALUES lists are positional and must follow the column order of the schema script.
        run("INSERT INTO PRODUCT VALUES (" + p + ", 'Scale " + n +
            "', '1.0', 0, 1, 0, 1, '^PROGRAMFILESDIR^\\Scale', 'Empty')");
        run("INSERT INTO WINDOWS VALUES (" + p + ", 1, 0, 0, 1, 1)");
        run("INSERT INTO WMAIN VALUES (" + p + ", 'Setup of ^PRODUCTNAME^', 8421376)");
        run("INSERT INTO PROGRESS VALUES (" + p + ", 'Installing ...', 1)");
        series(std::to_string(kComponents),
               "INSERT INTO PROGGRP SELECT i, " + p +
                   ", 'Component ' || i, '^SETUPPATH^\\part' || i, 0, 0, 1, 7, '', 0 FROM n");
        // Group i belongs to component (i - 1) % 100 + 1: with 10 groups only components 1 to 10
        // get one, with 1,000 each component gets 10.
        series(std::to_string(groups), "INSERT INTO FILEGRP SELECT i, " + p + ", 'Group ' || i, (i - 1) % " +
                                           std::to_string(kComponents) + " + 1 FROM n");
        // IDs run 1 to files and the group and path follow the same formula as the files written
        // to disk above, so every path exists.
        series(n, "INSERT INTO FILE SELECT i, " + p + ", (i - 1) / " + std::to_string(kGroupSize) +
                      " + 1, '" + src + "/g' || ((i - 1) / " + std::to_string(kGroupSize) +
                      " + 1) || '/f' || i || '.txt', 0, 0, '', 0 FROM n");
        series(std::to_string(kStrings),
               "INSERT INTO STRINGS SELECT i, " + p + ", 'VAR' || i, 'value ' || i FROM n");
        // One registry entry per ten files; each value names a string variable ^VARk^ with k from
        // 1 to 100, all of which STRINGS holds.
        series(std::to_string(std::max(1, files / 10)),
               "INSERT INTO REGKEYS SELECT i, " + p + ", (i - 1) % " + std::to_string(kComponents) +
                   " + 1, 3, 'Software\\Scale\\Key' || (i % 100), 'Value' || i, '^VAR' || (i % " +
                   std::to_string(kStrings) + " + 1) || '^', 1 FROM n");
        if (app_.sqlca.commit() != 0) die("commit: " + app_.sqlca.sqlErrText);
    }

    void measure(int prodid, int files, int rounds, std::vector<Step>& steps) {
        // Every step starts from the worst value so that only the rounds of this size count.
        steps.assign(StepCount, Step());
        for (int r = 0; r < rounds; ++r) {
            // Each round leaves the product as generated, so every round and every later step sees
            // the same data.
            measureOpenAddSave(prodid, files, steps);
            measureSummary(prodid, steps);
            measureCopy(prodid, files, steps);
            measureBuild(prodid, steps);
        }
    }

private:
    // The project window's reads, fetched bare.
    double bareOpen(int prodid) {
        // Ends the application connection's open transaction before a second connection reads the
        // same tables.
        app_.sqlca.commit();
        const std::string p = std::to_string(prodid);
        // The baseline's time includes making its own connection, as the window's time includes
        // its reads.
        auto t0 = Clock::now();
        Bare bare(dsn_);
        bare.fetch("SELECT ID, PRODNAME, PRODVERS, BASEPATH, LABEL FROM PRODUCT WHERE ID = " + p);
        bare.fetch("SELECT ID, PRODID, NAME, VALUE FROM STRINGS WHERE PRODID = " + p);
        bare.fetch(
            "SELECT ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID, VISIBLE, SETUPTYPES, PATHCHANGE FROM "
            "PROGGRP WHERE PRODID = " +
            p);
        bare.fetch("SELECT ID, PRODID, PROGGRPID, ROOTKEY, REGKEY, VALUENAME FROM REGKEYS WHERE PRODID = " +
                   p);
        bare.fetch("SELECT ID, PRODID, NAME, PROGGRPID FROM FILEGRP WHERE PRODID = " + p);
        bare.fetch(
            "SELECT ID, PRODID, FILEGRPID, PATH, README, EXE, LINKTEXT, SHARED FROM FILE WHERE PRODID = " +
            p);
        return seconds(t0, Clock::now());
    }

    void measureOpenAddSave(int prodid, int files, std::vector<Step>& steps) {
        const double bare = bareOpen(prodid);
        auto t0 = Clock::now();
        // The product is chosen before the window is created and opened.
        app_.gi_prod_id = static_cast<int16_t>(prodid);
        auto project = runtime::createByName("w_project").as<pakomo::w_project>();
        project->open();
        // Runs the queued events so the window's posted work is done before the tree is searched.
        runtime::processPendingEvents();
        pakomo::uo_project_files* pane = nullptr;
        for (auto& p : project->i_panes)
            if (auto* f = dynamic_cast<pakomo::uo_project_files*>(p.get())) pane = f;
        if (!pane) die("the project window has no files pane");
        using Nav = runtime::TreeView::Navigation;
        // The first root item is the first component; its first child is that component's first
        // file group, and selecting it fills the file list.
        const long component = pane->tv_project->findItem(Nav::Root, 0);
        const long group = pane->tv_project->findItem(Nav::Child, component);
        pane->tv_project->selectItem(group);
        runtime::processPendingEvents();
        auto t1 = Clock::now();
        // Every accepted size is at least 100, so the first group always holds 100 files; any
        // other count means the display timed is not the one meant.
        if (pane->lv_files->totalItems() != std::min(files, kGroupSize))
            die("the first group shows " + std::to_string(pane->lv_files->totalItems()) + " files");
        steps[Open].keep(seconds(t0, t1), bare);

        // The added files: new paths, in a folder of their own.
        std::vector<std::string> names;
        // New names in a folder of their own, so the duplicate search after each answer finds no
        // match and every name is added.
        for (int i = 1; i <= kAdded; ++i) names.push_back("added" + std::to_string(i) + ".txt");
        const std::string addFolder = (folder_ / "added").string();
        pakomo::nv_filegrp& service = *pane->inv_filegrp;
        long groupId = 0;
        // Fills groupId with the id of the group selected above; the baseline and the real adding
        // both use it.
        pane->fu_selected(groupId);

        // Baseline: each answer's folder read and stored as the product's setting (which every
        // answer must do) and its rows put into a row set of the same layout, ids counted; no
        // duplicate search.
        double baseAdd = 0;
        {
            auto rows = runtime::create<pakomo::u_ds_create_setup_a>();
            rows->setDataObject("d_files");
            rows->setTransObject(&app_.sqlca);
            rows->retrieve(std::vector<runtime::Value>{runtime::Value(prodid)});
            // Generated file ids run 1 to files, so new ids start right after them.
            long next = files;
            auto b0 = Clock::now();
            for (size_t i = 0; i < names.size(); ++i) {
                const std::string& name = names[i];
                // Once per answer of 32 names, as the dialog stores its folder once per answer:
                // 313 times for 10,000 names.
                if (i % kAnswer == 0) {
                    app_.gnv_registry->fnv_get_selectfiles_path(".");
                    app_.gnv_registry->fnv_set_selectfiles_path(addFolder);
                }
                const long row = rows->insertRow(0);
                rows->setItem(row, 1, runtime::Value(++next));
                rows->setItem(row, 2, runtime::Value(prodid));
                rows->setItem(row, 4, runtime::Value(addFolder + "\\" + name));
                rows->setItem(row, 3, runtime::Value(groupId));
            }
            baseAdd = seconds(b0, Clock::now());
            // The row set is destroyed without an update, so the baseline leaves nothing in the
            // database.
            runtime::destroy(rows);
        }
        // Lives until the end of the method, so the dialog is answered from this list for the rest
        // of the round.
        Answers answers(addFolder, names);
        auto a0 = Clock::now();
        // Each call takes one answer of up to 32 names; a call that returns false ends the run, so
        // the loop cannot spin on an empty answer.
        while (!answers.done())
            if (!service.fnv_add_file(project->handle(), groupId)) die("a dialog answer added nothing");
        auto a1 = Clock::now();
        // Checks that all 10,000 answers' names reached the pane's row set before the time is
        // kept.
        if (pane->ids_file->rowCount() != files + kAdded) die("not every file was added");
        steps[Add].keep(seconds(a0, a1), baseAdd);

        // Baseline: the same rows through one prepared INSERT, into a product of their own.
        std::vector<std::vector<std::string>> rows;
        // A product id apart from the generated ones (1 to the number of sizes), so the baseline
        // rows mix with no product's files.
        const std::string scratch = std::to_string(20000 + prodid);
        for (long r = 1; r <= pane->ids_file->rowCount(); ++r) {
            // Only rows added this round are new; the retrieved ones are left out.
            if (pane->ids_file->getItemStatus(r, 0) != runtime::ItemStatus::NewModified) continue;
            rows.push_back({pane->ids_file->getItemString(r, "id"), scratch,
                            pane->ids_file->getItemString(r, "filegrpid"),
                            pane->ids_file->getItemString(r, "path")});
        }
        double baseSave = 0;
        {
            app_.sqlca.commit();
            Bare bare(dsn_);
            auto b0 = Clock::now();
            bare.insertFiles(rows);
            baseSave = seconds(b0, Clock::now());
            // The baseline rows are removed outside the timing and before fw_save writes the same
            // ids.
            bare.execute("DELETE FROM FILE WHERE PRODID = " + scratch);
            bare.commit();
        }
        auto s0 = Clock::now();
        if (!project->fw_save()) die("the project was not saved");
        auto s1 = Clock::now();
        steps[Save].keep(seconds(s0, s1), baseSave);
        project->close();
        runtime::processPendingEvents();
        // The product as it was, for the next round and the steps after.
        if (app_.sqlca.executeImmediate("DELETE FROM FILE WHERE PRODID = " + std::to_string(prodid) +
                                        " AND ID > " + std::to_string(files)) != 0 ||
            app_.sqlca.commit() != 0)
            die("cleaning up: " + app_.sqlca.sqlErrText);
    }

    void measureSummary(int prodid, std::vector<Step>& steps) {
        // The timing includes the file lengths, which the summary's report needs too, so the
        // baseline does the same work barely.
        app_.sqlca.commit();
        const std::string p = std::to_string(prodid);
        auto b0 = Clock::now();
        {
            Bare bare(dsn_);
            bare.fetch("SELECT ID, PRODNAME, PRODVERS, LABEL FROM PRODUCT WHERE ID = " + p);
            bare.fetch("SELECT ID, PRODID, NAME FROM PROGGRP WHERE PRODID = " + p);
            bare.fetch("SELECT ID, PRODID, NAME, PROGGRPID FROM FILEGRP WHERE PRODID = " + p);
            bare.fetch("SELECT ID, PRODID, FILEGRPID, PATH FROM FILE WHERE PRODID = " + p, 4,
                       [](const char* path) {
                           std::error_code ec;
                           (void)fs::file_size(path, ec);
                       });
        }
        const double base = seconds(b0, Clock::now());
        app_.gi_prod_id = static_cast<int16_t>(prodid);
        auto summary = runtime::createByName("w_summary").as<runtime::Window>();
        Clock::time_point shown;
        long reportRows = 0;
        // Polls on every turn of the event loop until no runtime event waits and a w_summary is
        // open, so the time ends when ue_init has filled the report.
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            if (runtime::EventQueue::pendingCount() > 0) return;
            for (runtime::Window* w : runtime::Window::openWindows()) {
                if (w->className() != "w_summary" || !w->isOpen()) continue;
                shown = Clock::now();
                reportRows = dynamic_cast<pakomo::w_summary&>(*w).dw_1->store().rowCount();
                timer->stop();
                // The timer stops and deletes itself after the first hit, so the captured locals
                // are not used after this method returns.
                timer->deleteLater();
                w->close();
                return;
            }
        });
        // Timing starts just before open, so it covers the window's creation of its row sets, the
        // reads and the filling of the report.
        auto t0 = Clock::now();
        timer->start();
        summary->open();
        runtime::processPendingEvents();
        // A report without rows means ue_init did not run or found nothing, and the time would
        // mean nothing.
        if (reportRows < 1) die("the summary shows nothing");
        steps[Summary].keep(seconds(t0, shown), base);
    }

    void measureCopy(int prodid, int files, std::vector<Step>& steps) {
        // Every table that holds a product's rows; PRODUCT is keyed by ID, all others by PRODID.
        static const std::vector<std::string> tables = {
            "PRODUCT",  "STRINGS",  "PROGGRP", "FILEGRP", "FILE",    "REGKEYS", "WINDOWS", "WMAIN",
            "MAINTEXT", "WWELCOME", "WLICAGR", "WUSER",   "WFINISH", "WCREGRP", "README",  "PROGRESS"};
        app_.sqlca.commit();
        double baseCopy = 0, baseDelete = 0;
        {
            Bare bare(dsn_);
            // The bare copy's product id, apart from the generated products; the copy is deleted
            // again in the same block.
            const std::string from = std::to_string(prodid), to = std::to_string(30000 + prodid);
            std::vector<std::string> copies, deletes;
            for (const std::string& table : tables) {
                const std::string key = table == "PRODUCT" ? "ID" : "PRODID";
                std::string select;
                // Every column in its table's order, with the key replaced by the new id: STRINGS
                // with columns ID, PRODID, NAME, VALUE copies product 1 as SELECT ID, 30001, NAME,
                // VALUE ... WHERE PRODID = 1.
                for (const std::string& c : bare.columns(table)) {
                    // Names are compared in upper case because drivers may report them lower case,
                    // as PostgreSQL does for unquoted names.
                    std::string upper = c;
                    for (char& ch : upper)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    select += (select.empty() ? "" : ", ") + (upper == key ? to : c);
                }
                copies.push_back("INSERT INTO " + table + " SELECT " + select + " FROM " + table + " WHERE " +
                                 key + " = " + from);
                deletes.push_back("DELETE FROM " + table + " WHERE " + key + " = " + to);
            }
            // Only executing is timed; the statements are built beforehand, and the copy and the
            // delete are timed apart.
            auto b0 = Clock::now();
            for (const std::string& s : copies) bare.execute(s);
            bare.commit();
            auto b1 = Clock::now();
            for (const std::string& s : deletes) bare.execute(s);
            bare.commit();
            auto b2 = Clock::now();
            baseCopy = seconds(b0, b1);
            baseDelete = seconds(b1, b2);
        }
        app_.gi_prod_id = static_cast<int16_t>(prodid);
        auto t0 = Clock::now();
        auto copy = runtime::createByName("nv_duplicate").as<pakomo::nv_duplicate>();
        // Creating the object makes the copy, so the new product id can be read right after and
        // the time covers construction.
        const int16_t copyId = copy->ii_new_prod_id;
        auto t1 = Clock::now();
        runtime::destroy(copy);
        if (copyId <= 0) die("the product was not copied");
        long copied = 0;
        runtime::SqlRow count;
        app_.sqlca.selectInto("SELECT COUNT(*) FROM FILE WHERE PRODID = " + std::to_string(copyId), {},
                              count);
        copied = count[0] ? std::atol(count[0]->c_str()) : 0;
        // The copy must hold the generated number of files, which holds only because the round
        // removed its added files.
        if (copied != files) die("the copy holds " + std::to_string(copied) + " files");
        auto& service = *app_.gnv_create_setup.as<pakomo::nv_create_setup>();
        auto t2 = Clock::now();
        // Only the delete is timed; the count check runs before t2.
        if (!service.fnv_delete_product(runtime::Value(int{copyId}))) die("the copy was not deleted");
        auto t3 = Clock::now();
        steps[Duplicate].keep(seconds(t0, t1), baseCopy);
        steps[Delete].keep(seconds(t2, t3), baseDelete);
    }

    void measureBuild(int prodid, std::vector<Step>& steps) {
        // The same machine folder that main names in RUX_MACHINE.
        auto machine = platform::Machine::openAt(folder_ / "machine");
        if (!machine) die("machine: " + machine.error().text);
        app_.sqlca.commit();
        // Read once outside the timing: the writer's input for the baseline, which writes without
        // reading.
        const pakomo::ProjectProduct once =
            pakomo::read_project_product(app_.sqlca, static_cast<int16_t>(prodid), *machine);
        if (!once.ok()) die(once.error);
        build::BuildOptions options;
        double direct = 1e30, fromDatabase = 1e30;
        // Turns alternate which goes first, so that neither always finds the caches warm.
        for (int turn = 0; turn < 2; ++turn) {
            for (int which = 0; which < 2; ++which) {
                // The output folder is emptied and the disk flushed before each write, so no write
                // pays for the dirty pages of the one before.
                fs::remove_all(folder_ / "build");
                ::sync();
                options.outputFolder = folder_ / "build";
                auto t0 = Clock::now();
                // Turn 0 writes directly first, turn 1 reads from the database first.
                if ((which + turn) % 2 == 0) {
                    build::BuildResult result = build::writeSetup(once.product, options);
                    if (!result.ok()) die(result.error);
                    direct = std::min(direct, seconds(t0, Clock::now()));
                } else {
                    pakomo::ProjectProduct read =
                        pakomo::read_project_product(app_.sqlca, static_cast<int16_t>(prodid), *machine);
                    if (!read.ok()) die(read.error);
                    build::BuildResult result = build::writeSetup(read.product, options);
                    if (!result.ok()) die(result.error);
                    fromDatabase = std::min(fromDatabase, seconds(t0, Clock::now()));
                }
            }
        }
        app_.sqlca.commit();
        fs::remove_all(folder_ / "build");
        // The database path is the implementation and the bare writer the baseline, so a ratio
        // above 1 is what reading the product costs.
        steps[Build].keep(fromDatabase, direct);
    }

    pakomo::pakomo& app_;
    fs::path folder_;
    std::string dsn_;
};

}  // namespace

int main(int argc, char** argv) {
    bench::programName = "authoring_scale";
    bool postgres = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // atoi gives 0 for text, so any argument other than --postgres or a number of at least 100
        // stops the program.
        if (a == "--postgres")
            postgres = true;
        else if (std::atoi(a.c_str()) >= kGroupSize)
            sizes.push_back(std::atoi(a.c_str()));
        else
            die("usage: bench_authoring_scale [--postgres] [files ...]");
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    // Does not overwrite a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // The process id keeps parallel runs apart.
    const fs::path folder = fs::temp_directory_path() / ("rux-bench-authoring-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string database;  // on the server, dropped at the end
    if (postgres) {
        {
            std::ofstream ini(folder / "odbc.ini");
            const char* server = std::getenv("RUX_TEST_POSTGRES");
            const fs::path driver = postgresDriver();
            if (!server || !*server)
                die("--postgres needs RUX_TEST_POSTGRES (scripts/test-postgres.sh env <folder>)");
            if (driver.empty()) die("the PostgreSQL ODBC driver (psqlodbca.so) is not installed");
            std::string lines;
            // The variable's settings are split at ';' into lines of the data source: A=1;B=2
            // gives the lines A=1 and B=2.
            for (std::string_view s = server; !s.empty();) {
                const size_t end = s.find(';');
                lines.append(s.substr(0, end)).append("\n");
                if (end == std::string_view::npos) break;
                s.remove_prefix(end + 1);
            }
            // One database per process, dropped again at the end.
            database = "rux_bench_" + std::to_string(getpid());
            // Two data sources with the same settings: the admin one on the postgres database to
            // create and drop, kDsn on the new database.
            for (const auto& [name, db] : {std::pair<std::string, std::string>{"rux_bench_admin", "postgres"},
                                           std::pair<std::string, std::string>{kDsn, database}})
                ini << "[" << name << "]\nDriver=" << driver.string() << "\n"
                    << lines << "Database=" << db << "\n\n";
        }
        setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    } else {
        bench::useSqliteDataSource(folder, kDsn);
    }
    setenv("RUX_MACHINE", (folder / "machine").c_str(), 1);
    // The database must exist before the application connects to it.
    if (postgres) Bare("rux_bench_admin", true).execute("CREATE DATABASE " + database);

    QApplication qt(argc, argv);
    runtime::installQtRuntime();
    // Registration comes before any createByName below, which finds classes by these names.
    pakomo::registerCoreLayouts();
    pakomo::register_standard();
    pakomo::register_project();
    pakomo::register_menus();
    pakomo::register_windows();
    pakomo::register_build_library();
    pakomo::register_duplicate_library();
    pakomo::register_project_library();
    int status = 0;
    {
        pakomo::pakomo application;
        application.g_str_pass.full_appname = "Pakomo 1.0e";
        runtime::Transaction& sqlca = application.sqlca;
        bench::connect(sqlca, kDsn);
        bench::createSchema(sqlca, RUX_SCHEMA_SCRIPT);

        Bench bench(application, folder, kDsn);
        // Product ids follow the order of the sizes: size i gets product i + 1.
        for (size_t i = 0; i < sizes.size(); ++i) bench.generate(static_cast<int>(i + 1), sizes[i]);
        // The global services are created after generating, and the steps rely on them: the
        // registry object in the add baseline, nv_create_setup for deleting the copy.
        application.gnv_registry = runtime::create<pakomo::nv_registry_create_setup>();
        application.gnv_win32api = runtime::createByName("nv_winapi");
        application.gnv_create_setup = runtime::createByName("nv_create_setup").as<pakomo::nv_a>();
        application.gnv_regobjects = runtime::createByName("nv_regobjects").as<pakomo::nv_a>();

        std::printf("database: %s\n", postgres ? "PostgreSQL" : "SQLite");
        // Keyed by size; a size given twice shares one entry, and its second measurement replaces
        // the first.
        std::map<int, std::vector<Step>> results;
        for (size_t i = 0; i < sizes.size(); ++i) {
            // Five rounds at every size: with three, a slow minute of this machine still moved the
            // best times of the short steps (delete, the build) by more than their margins.
            bench.measure(static_cast<int>(i + 1), sizes[i], 5, results[sizes[i]]);
            for (int s = 0; s < StepCount; ++s) {
                const Step& step = results[sizes[i]][static_cast<size_t>(s)];
                std::printf("%-13s files %6d: %8.4f s, baseline %8.4f s, ratio %6.3f\n", kStepNames[s],
                            sizes[i], step.implementation, step.baseline, step.ratio());
            }
            std::fflush(stdout);
        }
        // The last size given counts as the largest.
        const std::vector<Step>& largest = results[sizes.back()];
        std::printf("project_open_ratio: %.3f\n", largest[Open].ratio());
        std::printf("file_add_ratio: %.3f\n", largest[Add].ratio());
        std::printf("project_save_ratio: %.3f\n", largest[Save].ratio());
        std::printf("summary_ratio: %.3f\n", largest[Summary].ratio());
        std::printf("duplicate_ratio: %.3f\n", largest[Duplicate].ratio());
        std::printf("delete_ratio: %.3f\n", largest[Delete].ratio());
        std::printf("db_build_ratio: %.3f\n", largest[Build].ratio());
        // The baseline of db_build_ratio, which moves with the disk: beside it a reader can tell a
        // faster disk from a slower read.
        std::printf("writer_seconds: %.3f\n", largest[Build].baseline);
        // Growth needs both 10,000 and 100,000 files; e.g. a step taking 0.5 s and then 5.5 s
        // grows by 11, above the 10 of time that grows with the product.
        if (results.count(10000) && results.count(100000)) {
            double growth = 0;
            const char* worst = "";
            for (int s = 0; s < StepCount; ++s) {
                const double g = results[100000][static_cast<size_t>(s)].implementation /
                                 results[10000][static_cast<size_t>(s)].implementation;
                if (g > growth) {
                    growth = g;
                    worst = kStepNames[s];
                }
            }
            std::printf("authoring_growth: %.3f (%s)\n", growth, worst);
        }

        // Services are destroyed in the reverse order of their creation, before the connection
        // ends.
        for (auto* object : {&application.gnv_regobjects, &application.gnv_create_setup})
            if (*object) runtime::destroy(*object);
        runtime::destroy(application.gnv_win32api);
        runtime::destroy(application.gnv_registry);
        sqlca.disconnect();
    }
    // The application's connection is closed by now; FORCE also ends any other connection to the
    // database.
    if (postgres)
        Bare("rux_bench_admin", true).execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    std::error_code ec;
    // The error code keeps a failed removal from throwing at the end of the run.
    fs::remove_all(folder, ec);
    return status;
}
