#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

struct sqlite3;

namespace korvex::sql::sqlite {

// Every failure of the store layer. The message names what was being done and
// quotes the SQL text or path; sqliteCode is SQLite's extended result code, or
// 0 when the store layer found the fault itself.
class StoreError : public std::exception {
public:
    enum Kind : std::int32_t {
        OpenFailed = 0,
        PrepareFailed = 1,
        BadParameter = 2,
        BindFailed = 3,
        StepFailed = 4,
        UnexpectedRow = 5,
        NoRowReady = 6,
        BadColumnName = 7,
        BadColumnType = 8,
        ScriptFailed = 10,
        ProfileDiffers = 11,
        BadProfile = 12,
        NoDatabase = 13,
    };

    StoreError(Kind kind, std::string message, std::int32_t code);
    ~StoreError() override;
    const char* what() const noexcept override;

    Kind kind;
    std::int32_t sqliteCode;

private:
    std::string message_;
};

// A store whose settings differ from its storage profile; names one setting.
class ProfileMismatch : public StoreError {
public:
    enum Setting : std::int32_t {
        PageSize = 0,
        AutoVacuum = 1,
        ApplicationId = 2,
        JournalMode = 3,
        Synchronous = 4,
        Fullfsync = 5,
        ForeignKeys = 6,
        BusyTimeout = 7,
        TrustedSchema = 8,
        Defensive = 9,
    };

    ProfileMismatch(Setting setting, std::string needed, std::string has, std::string_view storeName);

    Setting setting;
    std::string needed;
    std::string has;
};

// The name a setting shows in messages, "?" for a value outside the table.
const char* settingName(ProfileMismatch::Setting setting) noexcept;

} // namespace korvex::sql::sqlite

namespace korvex::sql {

// Throws a StoreError of the kind and code whose message is `what`, ": " and
// SQLite's current message for the connection, or the generic text of the
// code when there is no connection.
[[noreturn]] void fail(sqlite::StoreError::Kind kind, sqlite3* db, int code, std::string_view what);

// Throws a StoreError of kind BadProfile with the message and code 0.
[[noreturn]] void failWith(std::string message);

} // namespace korvex::sql
