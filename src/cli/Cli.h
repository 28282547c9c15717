// The frame of pluvora-cli: argument reading, output (readable lines or one JSON object)
// and the command registry. Each group of commands lives in its own cli/Cmd*.cpp file and
// registers itself with a static CommandRegistration.
//
// Exit status: 0 success, 1 calculation or input error (product's message on stderr),
// 2 wrong usage.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pluvora::cli {

// Thrown for wrong usage; main prints the message and the command's usage, exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown for a calculation or input error; main prints the message on stderr, exit 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words after the command name. Options are "--name value" or "--name=value";
// flags are "--name". Every option a command reads is marked used; finish() rejects
// the rest so that a mistyped option is a usage error, not silently ignored.
class Args {
public:
    Args(std::vector<std::string> words, std::set<std::string> flagNames);

    std::optional<std::string> option(const std::string& name);
    std::string requiredOption(const std::string& name);
    std::optional<double> number(const std::string& name);
    double requiredNumber(const std::string& name);
    std::optional<long long> integer(const std::string& name);
    bool flag(const std::string& name);
    const std::vector<std::string>& positionals() const { return positionals_; }
    // Throws UsageError if an option or flag was given that nothing read, or if the
    // number of positional arguments is outside [minPositional, maxPositional].
    void finish(std::size_t minPositional, std::size_t maxPositional);

private:
    std::map<std::string, std::string> options_;
    std::set<std::string> flags_;
    std::set<std::string> used_;
    std::vector<std::string> positionals_;
};

// Parses a whole decimal number the way the command line accepts it; nullopt if it is not one.
std::optional<double> parseNumber(const std::string& text);

// An ordered JSON value for the --json output.
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() : value_(nullptr) {}
    Json(std::nullptr_t) : value_(nullptr) {}
    Json(bool b) : value_(b) {}
    Json(int v) : value_(static_cast<double>(v)) {}
    Json(long v) : value_(static_cast<double>(v)) {}
    Json(long long v) : value_(static_cast<double>(v)) {}
    Json(unsigned v) : value_(static_cast<double>(v)) {}
    Json(unsigned long v) : value_(static_cast<double>(v)) {}
    Json(double v) : value_(v) {}
    Json(const char* s) : value_(std::string(s)) {}
    Json(std::string s) : value_(std::move(s)) {}
    Json(Array a) : value_(std::move(a)) {}
    Json(Object o) : value_(std::move(o)) {}

    static Json array() { return Json(Array{}); }
    static Json object() { return Json(Object{}); }

    // For objects: sets (or replaces) a key, keeping the order of first insertion.
    Json& set(const std::string& key, Json value);
    // For arrays: appends.
    Json& push(Json value);

    std::string dump() const;
    // The value as the readable output shows it (text unquoted, numbers shortest form).
    std::string plain() const;
    bool isObject() const { return std::holds_alternative<Object>(value_); }
    const Object& asObject() const { return std::get<Object>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    const Array& asArray() const { return std::get<Array>(value_); }

private:
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value_;
};

// Shortest text that reads back as the same double ("403.6", "1e-05", "93.75").
std::string shortestNumber(double v);

// Prints a command's result: with --json one JSON object on a line; otherwise one
// "key: value" line per key (arrays one item per line under "key:").
void printResult(const Json& result, bool json);

struct Command {
    std::string name;
    std::string usage;                  // e.g. "eval EXPR [--json]"
    std::set<std::string> flags;        // flag names the command accepts (besides --json)
    std::function<int(Args&, bool json)> run;  // returns the exit status
};

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

const std::map<std::string, Command>& commands();

}  // namespace pluvora::cli
