#pragma once

// Library files for the opening, check and copy tests: a scratch folder with
// its own lock folder, child processes that hold locks or write, and small
// readers of files and databases.

#include "TestLibrary.h"

#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "library/OpenLibrary.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace librarytest {

// Each test gets a fresh folder that the unprivileged child may enter, and a
// lock folder of its own (inode numbers of deleted files come back, so tests
// must not meet each other's locks).
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = scratchDir();
        std::filesystem::permissions(dir, std::filesystem::perms::all);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    }

    std::filesystem::path dir;
};

inline std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in the folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::int64_t scalar(const korvex::sql::Db& db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    else
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.handle());
    sqlite3_finalize(st);
    return value;
}

// A plain connection without the store layer's checks, for fixtures.
inline korvex::sql::Db rawConnection(const std::filesystem::path& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    return korvex::sql::Db(raw);
}

// A child process that runs body and talks with the parent one byte at a
// time. Start it before this process opens anything it will use: a
// connection carried across fork shares its lock state with the child.
class Child
{
public:
    explicit Child(const std::function<int(Child&)>& body)
    {
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            ADD_FAILURE() << "pipe";
        pid = ::fork();
        if (pid == 0) {
            inChild = true;
            ::close(toChild[1]);
            ::close(toParent[0]);
            int status = 99;
            try {
                status = body(*this);
            } catch (...) {
                status = 98;
            }
            ::_exit(status);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid > 0 && !inChild && !finished)
            finish();
    }

    // A byte to the other side, and one from it (false when it is gone).
    void signal(char c = 'x') { (void)!::write(inChild ? toParent[1] : toChild[1], &c, 1); }
    bool wait(char* got = nullptr)
    {
        char c = 0;
        const bool ok = ::read(inChild ? toChild[0] : toParent[0], &c, 1) == 1;
        if (got != nullptr)
            *got = c;
        return ok;
    }

    // Ends the child at once, wherever it is.
    void kill() { ::kill(pid, SIGKILL); }

    // Lets the child go on (it sees the pipe close) and gives its exit status.
    int finish()
    {
        finished = true;
        ::close(toChild[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(toParent[0]);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    int toChild[2] = {-1, -1};
    int toParent[2] = {-1, -1};
    pid_t pid = -1;
    bool inChild = false;
    bool finished = false;
};

// The body of a child that takes the library's write lock ("BEGIN
// IMMEDIATE"), says 'y', and holds the lock until its next byte or the end.
// With `onSignal` it first waits for a byte, so that it can be forked before
// the library exists or is opened.
inline std::function<int(Child&)> holdWriteLock(const std::filesystem::path& path, bool onSignal)
{
    return [path, onSignal](Child& self) {
        if (onSignal)
            self.wait();
        auto db = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
        db.exec("BEGIN IMMEDIATE");
        self.signal('y');
        self.wait();
        db.exec("ROLLBACK");
        return 0;
    };
}

// Another process that opens the library as the program opens the one it
// remembers (or as the kind says), and keeps it open until finished; `opened`
// says whether it could. Start it before this process opens anything it will
// use.
inline std::unique_ptr<Child> holdOpen(const std::filesystem::path& path, bool& opened,
                                       tarn::library::OpenKind kind = tarn::library::OpenKind::rememberedFile)
{
    auto holder = std::make_unique<Child>([path, kind](Child& self) {
        auto library = tarn::library::openFile(path, kind, {});
        self.signal(library.ok() ? 'y' : 'n');
        self.wait();
        return 0;
    });
    char held = 0;
    opened = holder->wait(&held) && held == 'y';
    return holder;
}

// Another process that tries, each time it is asked, to begin a write on the
// library without waiting: 'w' when it could, 'b' when the file was busy.
// Start it before this process opens the library.
class WriteProbe
{
public:
    explicit WriteProbe(const std::filesystem::path& path)
        : child_([path](Child& self) {
              while (self.wait()) {
                  sqlite3* raw = nullptr;
                  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
                  const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
                  sqlite3_close_v2(raw);
                  self.signal(rc == SQLITE_OK ? 'w' : 'b');
              }
              return 0;
          })
    {
    }

    char tryWrite()
    {
        child_.signal();
        char got = 0;
        EXPECT_TRUE(child_.wait(&got));
        return got;
    }

private:
    Child child_;
};

// Leaves a hot journal beside the library: a writer that dies in the middle
// of its transaction after SQLite has spilled changed pages into the file.
// The library gets 60 sessions whose notes are kNotesBeforeTheCutWrite; the
// cut write changed them all.
inline constexpr const char* kNotesBeforeTheCutWrite = "substr(hex(zeroblob(1500)), 1, 3000)";

// The cut write can be another one, such as one that grows the file (and so
// changes page 1).
inline constexpr const char* kCutWrite = "UPDATE session SET notes = hex(randomblob(1500))";

inline void leaveHotJournal(const std::filesystem::path& path, const std::string& cutWrite = kCutWrite)
{
    {
        korvex::sql::Db db = rawConnection(path);
        db.exec(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                            " INSERT INTO session (name, author, distance_unit_id, notes)"
                            " SELECT 'Session ' || i, 'A', 2, ")
                + kNotesBeforeTheCutWrite + " FROM n");
    }
    Child writer([&](Child&) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(raw, ("PRAGMA cache_size = 2; BEGIN; " + cutWrite).c_str(), nullptr, nullptr, nullptr);
        ::_exit(0);
        return 0;
    });
    writer.finish();
    EXPECT_TRUE(std::filesystem::exists(path.native() + "-journal"));
}

} // namespace librarytest
