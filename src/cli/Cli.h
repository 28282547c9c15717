// The frame of pluvora-cli: the command registry on CLI11 subcommands, reading the parsed
// options, and the output (readable lines or one JSON object).
//
// Each group of commands lives in its own cli/Cmd*.cpp file and registers itself with a
// static CommandRegistration: a name, a one-line description for the help, a function that
// declares the command's options and arguments on its subcommand, and the function that
// runs it. For example:
//
//   void declareCities(CLI::App& app) {
//       addOption(app, "PROVINCE", "the province")->required();
//       addProgramFolderOption(app);
//   }
//   int runCities(const Args& args, bool json) { ... args.text("PROVINCE") ... }
//   const CommandRegistration regCities{"cities", "the city list of a province", declareCities, runCities};
//
// Options are declared without a variable; the run function reads them by their declared
// name ("--province", "PROVINCE") through Args, which also turns texts into numbers the way
// the command line accepts them. "--json" and "--help" are added to every command.
//
// Exit status: 0 success (also after --help), 1 calculation or input error (product's
// message on stderr), 2 wrong usage.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace pluvora::cli {

// Thrown for wrong usage; main prints the message and where to find the usage, exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown for a calculation or input error; main prints the message on stderr, exit 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options and arguments of the command being run, after parsing. Names are the
// declared ones: "--name" for an option or flag, the argument's name for a positional.
class Args {
public:
    explicit Args(const CLI::App& app) : app_(app) {}

    // The text given, or nullopt when the option was left out.
    std::optional<std::string> text(const std::string& name) const;
    // The number given (read as every number text of the program); a text that is no
    // number is a usage error.
    std::optional<double> number(const std::string& name) const;
    // The whole number given; a text that is no whole number is a usage error.
    std::optional<long long> integer(const std::string& name) const;
    bool flag(const std::string& name) const;

private:
    const CLI::App& app_;
};

// The JSON values of the --json output; objects keep their keys in insertion order.
using Json = nlohmann::ordered_json;

// Shortest text that reads back as the same double ("403.6", "1e-05", "93.75").
std::string shortestNumber(double v);

// The JSON text of a value on one line; every number is written as the double it holds
// in its shortest form, a number that is not finite as null.
std::string dumpJson(const Json& value);

// Prints a command's result: with --json one JSON object on a line; otherwise one
// "key: value" line per key (arrays one item per line under "key:"), texts unquoted.
void printResult(const Json& result, bool json);

// An option or flag of a command, declared without a variable (Args reads it by name).
CLI::Option* addOption(CLI::App& app, const std::string& name, const std::string& description);
CLI::Option* addFlag(CLI::App& app, const std::string& name, const std::string& description);

// Declares --program-folder DIR (the folder of the user formula file and the custom pipe
// file; default: the folder of this program).
void addProgramFolderOption(CLI::App& app);

struct Command {
    std::string name;
    std::string description;                 // one line, shown by pluvora-cli --help
    std::function<void(CLI::App&)> declare;  // options and arguments of the subcommand
    std::function<int(const Args&, bool json)> run;  // returns the exit status
};

struct CommandRegistration {
    CommandRegistration(std::string name, std::string description, std::function<void(CLI::App&)> declare,
                        std::function<int(const Args&, bool json)> run);
};

const std::map<std::string, Command>& commands();

}  // namespace pluvora::cli
