#include "cli/Cli.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "text/Number.h"

namespace pluvora::cli {

namespace {
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> r;
    return r;
}
}  // namespace

CommandRegistration::CommandRegistration(std::string name, std::string description,
                                         std::function<void(CLI::App&)> declare,
                                         std::function<int(const Args&, bool json)> run) {
    auto key = name;
    registry().emplace(std::move(key),
                       Command{std::move(name), std::move(description), std::move(declare), std::move(run)});
}

const std::map<std::string, Command>& commands() { return registry(); }

std::optional<std::string> Args::text(const std::string& name) const {
    const CLI::Option* opt = app_.get_option_no_throw(name);
    if (!opt) throw std::logic_error("pluvora-cli: " + name + " is not declared");
    if (opt->count() == 0) return std::nullopt;
    return opt->as<std::string>();
}

std::optional<double> Args::number(const std::string& name) const {
    auto v = text(name);
    if (!v) return std::nullopt;
    auto d = text::tryTextToFloat(*v);
    if (!d) throw UsageError(name + " needs a number, got \"" + *v + "\"");
    return d;
}

std::optional<long long> Args::integer(const std::string& name) const {
    auto v = text(name);
    if (!v) return std::nullopt;
    long long out = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    if (ec != std::errc() || ptr != v->data() + v->size())
        throw UsageError(name + " needs a whole number, got \"" + *v + "\"");
    return out;
}

bool Args::flag(const std::string& name) const {
    const CLI::Option* opt = app_.get_option_no_throw(name);
    if (!opt) throw std::logic_error("pluvora-cli: " + name + " is not declared");
    return opt->count() > 0;
}

CLI::Option* addOption(CLI::App& app, const std::string& name, const std::string& description) {
    return app.add_option(name, description);
}

CLI::Option* addFlag(CLI::App& app, const std::string& name, const std::string& description) {
    return app.add_flag(name, description);
}

void addProgramFolderOption(CLI::App& app) {
    addOption(app, "--program-folder",
              "folder of the user formula file and the custom pipe file (default: the folder of this program)")
        ->type_name("DIR");
}

std::string shortestNumber(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return "0";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, ptr);
}

std::string dumpJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            std::string out = "{";
            for (const auto& [key, item] : value.items()) {
                if (out.size() > 1) out += ',';
                out += dumpJson(Json(key)) + ':' + dumpJson(item);
            }
            return out + '}';
        }
        case Json::value_t::array: {
            std::string out = "[";
            for (const auto& item : value) {
                if (out.size() > 1) out += ',';
                out += dumpJson(item);
            }
            return out + ']';
        }
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            const double v = value.get<double>();
            return std::isfinite(v) ? shortestNumber(v) : "null";
        }
        default:
            return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

namespace {
// A value as the readable output shows it: texts unquoted, numbers in their shortest form.
std::string plain(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return shortestNumber(value.get<double>());
    return dumpJson(value);
}
}  // namespace

void printResult(const Json& result, bool json) {
    if (json) {
        std::cout << dumpJson(result) << "\n";
        return;
    }
    if (!result.is_object()) {
        std::cout << plain(result) << "\n";
        return;
    }
    for (const auto& [key, value] : result.items()) {
        if (value.is_array()) {
            std::cout << key << ":\n";
            for (const auto& item : value) std::cout << "  " << plain(item) << "\n";
        } else {
            std::cout << key << ": " << plain(value) << "\n";
        }
    }
}

}  // namespace pluvora::cli
