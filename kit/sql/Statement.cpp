/*
 * Runs single SQL statements on a connection and turns mistakes that SQLite would let pass into
 * exceptions: unbound parameters, doubled column names, values of another storage class. A
 * Statement is checked once when prepared, then takes its binds, is stepped, read by column name
 * and reset for another round; bound_, rowReady_ and bindingsVerified_ record where it stands.
 * Binds go through resolve and checkBind, typed reads through typedColumn and findColumn. Query
 * leaves stepping and reading to its holder, and the two transaction classes end a transaction in
 * their destructors, where a failure is ignored.
 */
#include "kit/sql/Statement.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <climits>
#include <memory>

namespace korvex::sql {

using sqlite::StoreError;

// Position 0 means the parameter goes by name, since positions count from 1: Param::at(2) gives
// "?#2", Param(":take") gives ":take".
std::string Param::text() const
{
    if (position != 0)
        return "?#" + std::to_string(position);
    return name;
}

const char* storageClassName(int storageClass) noexcept
{
    switch (storageClass) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
    }
}

namespace {

// Owns the raw statement while the Statement constructor still checks it: when a constructor
// throws, the destructor of its class does not run, so the statement would leak.
struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, Finalizer>;

// What may follow the one statement in its text. Comments are not gaps: "SELECT 1; " passes,
// "SELECT 1; -- x" is refused as a second statement.
bool isStatementGap(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';';
}

char asciiLower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds only A to Z, so the bytes of other letters must match exactly. When the loop ends at least
// one string is used up; the last comparison holds only if both are, so "id" and "idx" differ.
bool equalIgnoringAsciiCase(const char* a, const char* b) noexcept
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b))
            return false;
    return *a == *b;
}

// For messages only: inner quotes are not doubled as quoteIdentifier doubles them, so the result
// must not go into SQL.
std::string inQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Some byte that an empty blob or text can point at: a null pointer would
// bind NULL instead.
const unsigned char kNothing = 0;

} // namespace

Statement::Statement(const Db& db, std::string_view sql)
    : db_(db.handle())
{
    const std::string given(sql);
    // sqlite3_prepare_v2 takes the length as an int. A larger size could turn negative in the
    // cast, which SQLite reads as "up to the first NUL".
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        fail(StoreError::PrepareFailed, nullptr, SQLITE_TOOBIG, "cannot prepare " + inQuotes(given));

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    // Takes ownership before the first check that can throw.
    StatementHandle handle(raw);
    if (rc != SQLITE_OK)
        fail(StoreError::PrepareFailed, db_, rc, "cannot prepare " + inQuotes(given));
    // Text that is empty or only a comment prepares without an error but gives no statement.
    if (!handle)
        throw StoreError(StoreError::PrepareFailed, "no statement in " + inQuotes(given), 0);

    // The tail is where SQLite stopped, just after the first statement. SQLite would ignore the
    // rest silently, so anything there but gaps is refused.
    const char* end = sql.data() + sql.size();
    for (const char* p = tail != nullptr ? tail : end; p < end; ++p)
        if (!isStatementGap(*p))
            throw StoreError(StoreError::PrepareFailed,
                             "more than one statement in " + inQuotes(given) + " (a script goes through Db::exec)", 0);

    const std::string text = sqlite3_sql(handle.get()) != nullptr ? sqlite3_sql(handle.get()) : given;
    const int count = sqlite3_bind_parameter_count(handle.get());
    bool named = false;
    bool positional = false;
    // SQLite numbers parameters from 1 and gives a bare "?" no name. "?5", "@x" and "$x" do have
    // names, which start with another character than ':', and are refused here.
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(handle.get(), i);
        if (name == nullptr) {
            positional = true;
        } else if (name[0] != ':') {
            throw StoreError(StoreError::BadParameter,
                             std::string("parameter ") + name + " in " + text
                                 + ": a parameter is :name, or a bare ? used once",
                             0);
        } else {
            named = true;
        }
    }
    if (named && positional)
        throw StoreError(StoreError::BadParameter, "parameters by name and by position in one statement: " + text, 0);
    byName_ = named;
    // One slot more than there are parameters, so that SQLite's 1-based index is used as it is:
    // two parameters give three slots, and slot 0 is never looked at.
    bound_.assign(static_cast<std::size_t>(count) + 1, false);

    const int columns = sqlite3_column_count(handle.get());
    columns_.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* a = sqlite3_column_name(handle.get(), i);
        columns_.emplace_back(a != nullptr ? a : "");
        if (a == nullptr)
            continue;
        // SQLite allows equal result names, but a read by name could not tell them apart. The
        // comparison ignores case, so "id" beside "ID" is refused too, although findColumn matches
        // case exactly.
        for (int j = i + 1; j < columns; ++j) {
            const char* b = sqlite3_column_name(handle.get(), j);
            if (b != nullptr && equalIgnoringAsciiCase(a, b))
                throw StoreError(StoreError::BadColumnName,
                                 "the result names two columns " + inQuotes(a) + " (give each its own AS name): " + text,
                                 0);
        }
    }
    // Nothing after this can throw, so the destructor takes over the ownership from here.
    stmt_ = handle.release();
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

std::string Statement::sql() const
{
    const char* text = stmt_ != nullptr ? sqlite3_sql(stmt_) : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

// Turns a reference into SQLite's 1-based index or throws. The first check refuses a position in a
// statement of names and a name in a statement of positions; with no parameters at all it is
// skipped, and the range check below reports the reference as unknown.
int Statement::resolve(const Param& param) const
{
    const int count = sqlite3_bind_parameter_count(stmt_);
    if (count > 0 && (param.position != 0) == byName_)
        throw StoreError(StoreError::BadParameter,
                         "parameter " + param.text() + ": this statement binds "
                             + (byName_ ? "by name" : "by position") + " (" + sql() + ")",
                         0);
    int index = param.position;
    // c_str() ends at the first NUL, so a name such as ":a", NUL, "b" would wrongly find ":a"; it
    // gets 0 instead, SQLite's own answer for an unknown name. The colon is part of the name:
    // "take" does not find ":take".
    if (param.position == 0)
        index = param.name.find('\0') == std::string::npos ? sqlite3_bind_parameter_index(stmt_, param.name.c_str())
                                                           : 0;
    if (index < 1 || index > count)
        throw StoreError(StoreError::BadParameter, "no parameter " + param.text() + " in " + sql(), 0);
    return index;
}

// Takes the result of a bind call that has already been made. The slot is marked only on success,
// so after a failed first bind step() still refuses to run. SQLite also refuses a bind between a
// step and the next reset, which ends here as BindFailed.
void Statement::checkBind(const Param& param, int index, int rc)
{
    if (rc != SQLITE_OK)
        fail(StoreError::BindFailed, db_, rc, "cannot bind parameter " + param.text() + " of " + sql());
    bound_[static_cast<std::size_t>(index)] = true;
}

Statement& Statement::bind(const Param& param, std::int64_t value)
{
    const int index = resolve(param);
    checkBind(param, index, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

// SQLite turns a NaN into NULL when it is bound.
Statement& Statement::bind(const Param& param, double value)
{
    const int index = resolve(param);
    checkBind(param, index, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so a temporary string may
// be bound. A view with a null pointer binds empty text, not NULL.
Statement& Statement::bind(const Param& param, std::string_view value)
{
    const int index = resolve(param);
    const char* data = value.data() != nullptr ? value.data() : reinterpret_cast<const char*>(&kNothing);
    checkBind(param, index,
              sqlite3_bind_text64(stmt_, index, data, static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindNull(const Param& param)
{
    const int index = resolve(param);
    checkBind(param, index, sqlite3_bind_null(stmt_, index));
    return *this;
}

// The common end of the three span binds. SQLITE_STATIC makes SQLite keep the caller's pointer
// instead of a copy, so the buffer must outlive the stepping; reset() drops the pointer.
Statement& Statement::bindBlob(const Param& param, const void* data, std::size_t size)
{
    const int index = resolve(param);
    checkBind(param, index,
              sqlite3_bind_blob64(stmt_, index, data != nullptr ? data : &kNothing, static_cast<sqlite3_uint64>(size),
                                  SQLITE_STATIC));
    return *this;
}

Statement& Statement::bind(const Param& param, std::span<const std::byte> bytes)
{
    return bindBlob(param, bytes.data(), bytes.size());
}

Statement& Statement::bind(const Param& param, std::span<const unsigned char> bytes)
{
    return bindBlob(param, bytes.data(), bytes.size());
}

// Stores the floats as they lie in memory, in the machine's byte order: three samples make a blob
// of 12 bytes.
Statement& Statement::bind(const Param& param, std::span<const float> samples)
{
    return bindBlob(param, samples.data(), samples.size_bytes());
}

// The optional forms take a name only, so they cannot serve a statement of bare "?".
Statement& Statement::bind(std::string_view name, const std::optional<std::int64_t>& value)
{
    return value ? bind(Param(name), *value) : bindNull(Param(name));
}

Statement& Statement::bind(std::string_view name, const std::optional<double>& value)
{
    return value ? bind(Param(name), *value) : bindNull(Param(name));
}

Statement& Statement::bind(std::string_view name, const std::optional<std::string>& value)
{
    return value ? bind(Param(name), std::string_view(*value)) : bindNull(Param(name));
}

bool Statement::step()
{
    // SQLite would read an unbound parameter as NULL without a word. The slots are checked on the
    // first step after preparing or reset(), not again for each row.
    if (!bindingsVerified_) {
        for (std::size_t i = 1; i < bound_.size(); ++i) {
            if (bound_[i])
                continue;
            const char* name = sqlite3_bind_parameter_name(stmt_, static_cast<int>(i));
            const std::string text = name != nullptr ? std::string(name) : "?#" + std::to_string(i);
            throw StoreError(StoreError::BadParameter, "parameter " + text + " is not bound in " + sql(), 0);
        }
        bindingsVerified_ = true;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        rowReady_ = true;
        return true;
    }
    // Cleared before the failure is raised too, so a column read after the last row or after an
    // error throws NoRowReady instead of reading a stale row.
    rowReady_ = false;
    if (rc == SQLITE_DONE)
        return false;
    fail(StoreError::StepFailed, db_, rc, "statement failed (" + sql() + ")");
}

// For statements that give no rows. The row is noticed only after the step, so a SELECT that finds
// nothing passes while one that finds a row throws.
void Statement::run()
{
    if (step())
        throw StoreError(StoreError::UnexpectedRow, "a row where none was expected (" + sql() + ")", 0);
}

void Statement::reset()
{
    // The result is ignored because sqlite3_reset only repeats the error of the last step, which
    // step() has already thrown.
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bindings. Clearing them together with the marks in bound_ means that
    // each round must bind every parameter anew and cannot run with a value left from the last
    // one.
    sqlite3_clear_bindings(stmt_);
    bound_.assign(bound_.size(), false);
    rowReady_ = false;
    bindingsVerified_ = false;
}

int Statement::findColumn(std::string_view name) const
{
    if (!rowReady_)
        throw StoreError(StoreError::NoRowReady,
                         "column " + inQuotes(name) + " read with no row ready (" + sql() + ")", 0);
    // The names as the statement was prepared: asking SQLite for each name
    // of each row read takes the connection's lock every time.
    int found = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] != name)
            continue;
        if (found >= 0)
            throw StoreError(StoreError::BadColumnName,
                             "the result names two columns " + inQuotes(name) + ": " + sql(), 0);
        found = static_cast<int>(i);
    }
    if (found < 0)
        throw StoreError(StoreError::BadColumnName, "no column " + inQuotes(name) + " in the result of " + sql(), 0);
    return found;
}

// Finds the column and checks its storage class before the caller reads it, because SQLite's
// column functions would convert silently: text "abc" read as an integer gives 0. A caller that
// takes one class only passes it twice.
int Statement::typedColumn(std::string_view name, int accepted, int alsoAccepted, const char* word) const
{
    const int index = findColumn(name);
    const int type = sqlite3_column_type(stmt_, index);
    if (type == SQLITE_NULL)
        throw StoreError(StoreError::BadColumnType,
                         "column " + inQuotes(name) + " is NULL, read as " + word + " (ask isNull() first): " + sql(),
                         0);
    if (type != accepted && type != alsoAccepted)
        throw StoreError(StoreError::BadColumnType,
                         "column " + inQuotes(name) + " holds " + storageClassName(type) + ", read as " + word + ": "
                             + sql(),
                         0);
    return index;
}

std::int64_t Statement::integer(std::string_view name) const
{
    return sqlite3_column_int64(stmt_, typedColumn(name, SQLITE_INTEGER, SQLITE_INTEGER, "an integer"));
}

// Integers are accepted as well, since an expression may give 3 where 3.0 is meant. Beyond 2^53
// such a value may lose its last digits.
double Statement::real(std::string_view name) const
{
    return sqlite3_column_double(stmt_, typedColumn(name, SQLITE_FLOAT, SQLITE_INTEGER, "a real"));
}

std::string Statement::text(std::string_view name) const
{
    const int index = typedColumn(name, SQLITE_TEXT, SQLITE_TEXT, "text");
    const auto* data = sqlite3_column_text(stmt_, index);
    // The size is asked after sqlite3_column_text, so it counts the bytes of the UTF-8 form that
    // data points at. Building the string from it keeps inner NUL bytes.
    const int size = sqlite3_column_bytes(stmt_, index);
    if (data == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::span<const std::byte> Statement::blob(std::string_view name) const
{
    const int index = typedColumn(name, SQLITE_BLOB, SQLITE_BLOB, "a blob");
    const void* data = sqlite3_column_blob(stmt_, index);
    const int size = sqlite3_column_bytes(stmt_, index);
    if (data == nullptr || size <= 0)
        return {};
    return { static_cast<const std::byte*>(data), static_cast<std::size_t>(size) };
}

// Only NULL becomes an empty optional. A missing column or a value of another class still throws,
// the latter from integer().
std::optional<std::int64_t> Statement::optionalInteger(std::string_view name) const
{
    if (sqlite3_column_type(stmt_, findColumn(name)) == SQLITE_NULL)
        return std::nullopt;
    return integer(name);
}

std::optional<double> Statement::optionalReal(std::string_view name) const
{
    if (sqlite3_column_type(stmt_, findColumn(name)) == SQLITE_NULL)
        return std::nullopt;
    return real(name);
}

std::optional<std::string> Statement::optionalText(std::string_view name) const
{
    if (sqlite3_column_type(stmt_, findColumn(name)) == SQLITE_NULL)
        return std::nullopt;
    return text(name);
}

bool Statement::isNull(std::string_view name) const
{
    return sqlite3_column_type(stmt_, findColumn(name)) == SQLITE_NULL;
}

// Prepares without the checks of Statement: parameters, column names and storage classes are left
// to the holder.
Query::Query(const Db& db, std::string_view sql)
    : db_(db.handle())
{
    const std::string text(sql);
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.c_str(), -1, &raw, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare leaves raw null and finalizing null does nothing, so the message read
        // next is still that of the prepare.
        sqlite3_finalize(raw);
        throw StoreError(StoreError::PrepareFailed, "cannot prepare (" + text + "): " + sqlite3_errmsg(db_),
                         sqlite3_extended_errcode(db_));
    }
    stmt_ = raw;
}

Query::~Query()
{
    sqlite3_finalize(stmt_);
}

// A plain BEGIN takes no lock; the view of the data is fixed by the first read after it. If it
// throws, the destructor does not run and no COMMIT is sent.
ReadTransaction::ReadTransaction(const Db& db)
    : db_(&db)
{
    db_->exec("BEGIN");
}

ReadTransaction::~ReadTransaction()
{
    // Calls SQLite directly and drops the result, since a destructor must not throw.
    sqlite3_exec(db_->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

RollbackGuard::~RollbackGuard()
{
    if (!committed)
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// When the COMMIT throws, for instance because the database is busy, committed stays false and the
// destructor rolls back.
void RollbackGuard::commit()
{
    db_->exec("COMMIT");
    committed = true;
}

} // namespace korvex::sql
