// The build from the project database, in two measures taken in turns with their baselines:
//
//   db_build_ratio  a product of 2,000 files read from the project database (over ODBC) and written,
//                   over the build's writer given the same product directly
//   db_read_ratio   the read alone of a product of 100,000 files (100 components, file groups of 100
//                   files in folders of their own, 10,000 registry entries, 100 string variables),
//                   its sources looked at, over a bare ODBC fetch of the rows the read asks for
//
// Each prints the best times of its two sides, and writer_seconds is the writer's best time: the
// ratio to the writer moves with the disk, the ratio to the bare fetch does not.
//
// Usage: bench_db_build [files] [rounds] [windows]   (a temporary SQLite database and data source are
// made; with "windows" the source files of the built product are named by paths of the machine's
// drive C:)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "libraries/build/ProjectReader.h"
#include "libraries/build/SetupWriter.h"
#include "platform/Machine.h"
#include "runtime/db/Transaction.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::die;
using bench::execute;
using bench::seconds;

namespace {

const char* kDsn = "rux_bench_db_build";
constexpr int kComponents = 10;

// The product that is only read: its size and shape.
constexpr int kReadProduct = 2;
constexpr int kReadFiles = 100000;
constexpr int kReadComponents = 100;
constexpr int kReadGroupSize = 100;
constexpr int kReadStrings = 100;
constexpr int kReadRounds = 15;

// Source files that compress like programs and data do: runs of text with random bytes between.
std::string content(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        if (rng() % 2)
            s += "the quick brown fox jumps over the lazy dog " + std::to_string(rng() % 1000);
        else
            for (int i = 0; i < 64; ++i) s += static_cast<char>(rng());
    }
    s.resize(size);
    return s;
}

// The product that is only read, with its sources (small files) in a folder per file group.
void makeReadProduct(runtime::Transaction& sqlca, const fs::path& sources) {
    const std::string p = std::to_string(kReadProduct), n = std::to_string(kReadFiles),
                      groupSize = std::to_string(kReadGroupSize),
                      components = std::to_string(kReadComponents);
    fs::path folder;
    char name[32];
    for (int f = 1; f <= kReadFiles; ++f) {
        if ((f - 1) % kReadGroupSize == 0) {
            std::snprintf(name, sizeof name, "g%d", (f - 1) / kReadGroupSize + 1);
            folder = sources / name;
            fs::create_directories(folder);
        }
        std::snprintf(name, sizeof name, "f%d.txt", f);
        std::ofstream(folder / name) << "file " << f << "\n";
    }
    // Written out before anything is timed.
    ::sync();
    auto series = [&](const std::string& count, const std::string& insert) {
        execute(sqlca, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count +
                           ") " + insert);
    };
    execute(sqlca, "INSERT INTO PRODUCT VALUES (" + p +
                       ", 'Read', '1.0', 0, 1, 0, 1, '^PROGRAMFILESDIR^\\Read', '')");
    execute(sqlca, "INSERT INTO WINDOWS VALUES (" + p + ", 1, 0, 0, 1, 1)");
    execute(sqlca, "INSERT INTO WMAIN VALUES (" + p + ", 'Setup of ^PRODUCTNAME^', 8421376)");
    execute(sqlca, "INSERT INTO PROGRESS VALUES (" + p + ", 'Installing ...', 1)");
    series(components, "INSERT INTO PROGGRP SELECT i, " + p +
                           ", 'Component ' || i, '^SETUPPATH^\\part' || i, 0, 0, 1, 7, '', 0 FROM n");
    series(std::to_string(kReadFiles / kReadGroupSize),
           "INSERT INTO FILEGRP SELECT i, " + p + ", 'Group ' || i, (i - 1) % " + components + " + 1 FROM n");
    series(n, "INSERT INTO FILE SELECT i, " + p + ", (i - 1) / " + groupSize + " + 1, '" + sources.string() +
                  "/g' || ((i - 1) / " + groupSize + " + 1) || '/f' || i || '.txt', 0, 0, '', 0 FROM n");
    series(std::to_string(kReadStrings),
           "INSERT INTO STRINGS SELECT i, " + p + ", 'VAR' || i, 'value ' || i FROM n");
    series(std::to_string(kReadFiles / 10),
           "INSERT INTO REGKEYS SELECT i, " + p + ", (i - 1) % " + components +
               " + 1, 3, 'Software\\Read\\Key' || (i % 100), 'Value' || i, '^VAR' || (i % " +
               std::to_string(kReadStrings) + " + 1) || '^', 1 FROM n");
    if (sqlca.commit() != 0) die("commit: " + sqlca.sqlErrText);
}

// The rows the build's read asks for, by its own statements, fetched with nothing but the
// driver's calls (a cell at a time, as text).
void bareRead(bench::Bare& bare, int prodid) {
    const std::string where = " WHERE PRODID = " + std::to_string(prodid);
    const char* const pages[] = {
        "SELECT WELCOME, LICENSE, USERINFO, FINISHED, PROGGROUP FROM WINDOWS",
        "SELECT TITLE, BGCOLOR FROM WMAIN",
        "SELECT PROTECT FROM WWELCOME",
        "SELECT LICTEXT FROM WLICAGR",
        "SELECT REGKEY, PAGETEXT FROM WUSER",
        "SELECT FINALTEXT, RESTART, CHOICE1, CHOICE2 FROM WFINISH",
        "SELECT GROUPNAME, PAGETEXT FROM WCREGRP",
        "SELECT READMEMODE, CHECKTEXT FROM README",
        "SELECT PROGTEXT, SHOWFILE FROM PROGRESS",
    };
    bare.fetch(
        "SELECT PRODNAME, PRODVERS, README, SETUPNORM, SETUPMIN, SETUPCUST, BASEPATH, LABEL FROM PRODUCT "
        "WHERE ID = " +
        std::to_string(prodid));
    for (const char* page : pages) bare.fetch(page + where);
    bare.fetch(
        "SELECT ID, TEXTLINE, XPOS, YPOS, FONTSIZE, BOLD, ITALIC, UNDERLINE, COLOR, FONTFACE FROM MAINTEXT" +
        where + " ORDER BY ID");
    bare.fetch(
        "SELECT ID, PROGGRPID, NAME, VISIBLE, SETUPTYPES, REQPROGID, DESCRIPT, INSTALLPTH, PATHCHANGE FROM "
        "PROGGRP" +
        where + " ORDER BY ID");
    bare.fetch("SELECT ID, NAME, PROGGRPID FROM FILEGRP" + where + " ORDER BY ID");
    bare.fetch("SELECT PROGGRPID, ROOTKEY, REGKEY, VALUENAME, REGDATA, VALUETYPE FROM REGKEYS" + where +
               " ORDER BY ID");
    bare.fetch("SELECT NAME, VALUE FROM STRINGS" + where + " ORDER BY ID");
    const long files = bare.fetch(
        "SELECT PATH, NULLIF(LINKTEXT, ''), FILEGRPID, NULLIF((CASE WHEN README = 1 THEN 1 ELSE 0 END) + "
        "(CASE WHEN EXE = 1 THEN 2 ELSE 0 END) + (CASE WHEN SHARED = 1 THEN 4 ELSE 0 END), 0) FROM FILE" +
        where + " ORDER BY ID");
    if (files != kReadFiles) die("the bare fetch read " + std::to_string(files) + " files");
    bare.commit();
}

}  // namespace

int main(int argc, char** argv) {
    bench::programName = "db_build";
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const bool windowsPaths = argc > 3 && std::string(argv[3]) == "windows";
    const fs::path folder = fs::temp_directory_path() / ("rux_db_build_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    bench::useSqliteDataSource(folder, kDsn);
    runtime::Transaction sqlca;
    bench::connect(sqlca, kDsn);
    bench::createSchema(sqlca, RUX_SCHEMA_SCRIPT);

    // One product: components with a file group each, the files spread over them.
    execute(
        sqlca,
        "INSERT INTO PRODUCT VALUES (1, 'Bench', '1.0', 0, 1, 0, 1, '^PROGRAMFILESDIR^\\Bench', 'Empty')");
    execute(sqlca, "INSERT INTO WINDOWS VALUES (1, 1, 0, 0, 1, 1)");
    execute(sqlca, "INSERT INTO WMAIN VALUES (1, 'Setup of ^PRODUCTNAME^', 8421376)");
    execute(sqlca, "INSERT INTO PROGRESS VALUES (1, 'Installing ...', 1)");
    for (int c = 1; c <= kComponents; ++c) {
        const std::string id = std::to_string(c);
        execute(sqlca, "INSERT INTO PROGGRP VALUES (" + id + ", 1, 'Part " + id + "', '^SETUPPATH^\\part" +
                           id + "', 0, 0, 1, 1, 'Component " + id + "', 0)");
        execute(sqlca, "INSERT INTO FILEGRP VALUES (" + id + ", 1, 'Group " + id + "', " + id + ")");
        execute(sqlca, "INSERT INTO REGKEYS VALUES (" + id + ", 1, " + id + ", 3, 'Software\\Bench', 'Part" +
                           id + "', '^PATH_Part " + id + "^', 1)");
    }
    auto machine = platform::Machine::openAt(folder / "machine");
    if (!machine) die("machine: " + machine.error().text);
    const fs::path sources = windowsPaths ? folder / "machine" / "drive_c" / "Sources" : folder / "sources";
    fs::create_directories(sources);
    for (int f = 1; f <= files; ++f) {
        const std::string name = "file" + std::to_string(f) + ".bin";
        std::ofstream(sources / name, std::ios::binary)
            << content(8192 + static_cast<size_t>(f % 7) * 4096, uint32_t(f));
        const std::string path = windowsPaths ? "C:\\Sources\\" + name : (sources / name).string();
        execute(sqlca, "INSERT INTO FILE VALUES (" + std::to_string(f) + ", 1, " +
                           std::to_string(f % kComponents + 1) + ", '" + path + "', 0, 0, '', 0)");
    }
    if (sqlca.commit() != 0) die("commit: " + sqlca.sqlErrText);
    makeReadProduct(sqlca, folder / "read-sources");

    const pakomo::ProjectProduct once = pakomo::read_project_product(sqlca, 1, *machine);
    if (!once.ok()) die(once.error);
    if (once.product.files.size() != static_cast<size_t>(files)) die("not every file was read");

    build::BuildOptions options;
    double bestDirect = 1e9, bestFromDatabase = 1e9, bestRead = 1e9, bestWrite = 1e9;
    // Turns alternate which of the two goes first, so that neither always finds the caches warm.
    for (int r = 0; r < rounds * 2; ++r) {
        // Every build writes into a fresh folder, as a first build does.
        fs::remove_all(folder / "direct");
        fs::remove_all(folder / "database");
        ::sync();
        auto t0 = Clock::now();
        if ((r % 2) == ((r / 2) % 2)) {
            options.outputFolder = folder / "direct";
            build::BuildResult direct = build::writeSetup(once.product, options);
            if (!direct.ok()) die(direct.error);
            bestDirect = std::min(bestDirect, seconds(t0, Clock::now()));
        } else {
            options.outputFolder = folder / "database";
            pakomo::ProjectProduct read = pakomo::read_project_product(sqlca, 1, *machine);
            if (!read.ok()) die(read.error);
            auto tr = Clock::now();
            bestRead = std::min(bestRead, seconds(t0, tr));
            build::BuildResult fromDatabase = build::writeSetup(read.product, options);
            bestWrite = std::min(bestWrite, seconds(tr, Clock::now()));
            if (!fromDatabase.ok()) die(fromDatabase.error);
            bestFromDatabase = std::min(bestFromDatabase, seconds(t0, Clock::now()));
        }
    }
    fs::remove_all(folder / "direct");
    fs::remove_all(folder / "database");

    // The read of the large product against the bare fetch of its rows, on a connection of its own,
    // in turns.
    double bestLargeRead = 1e9, bestBare = 1e9;
    {
        bench::Bare bare(kDsn);
        for (int r = 0; r < kReadRounds * 2; ++r) {
            if (sqlca.commit() != 0) die("commit: " + sqlca.sqlErrText);
            auto t0 = Clock::now();
            if ((r % 2) == ((r / 2) % 2)) {
                bareRead(bare, kReadProduct);
                bestBare = std::min(bestBare, seconds(t0, Clock::now()));
            } else {
                pakomo::ProjectProduct read = pakomo::read_project_product(sqlca, kReadProduct, *machine);
                const double took = seconds(t0, Clock::now());
                if (!read.ok()) die(read.error);
                if (read.product.files.size() != static_cast<size_t>(kReadFiles))
                    die("not every file was read");
                bestLargeRead = std::min(bestLargeRead, took);
            }
        }
    }
    sqlca.disconnect();
    fs::remove_all(folder);

    std::printf("files: %d, best of %d rounds\n", files, rounds);
    std::printf("writer given the product: %.3f s\n", bestDirect);
    std::printf("read from the database and written: %.3f s (best reading %.4f s, best writing %.3f s)\n",
                bestFromDatabase, bestRead, bestWrite);
    std::printf("db_build_ratio: %.3f\n", bestFromDatabase / bestDirect);
    std::printf("writer_seconds: %.3f\n", bestDirect);
    std::printf("read of %d files, sources looked at: %.4f s; bare fetch of its rows: %.4f s (best of %d)\n",
                kReadFiles, bestLargeRead, bestBare, kReadRounds);
    std::printf("db_read_ratio: %.3f\n", bestLargeRead / bestBare);
    return 0;
}
