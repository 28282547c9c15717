#include "cli/Cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace pluvora::cli {

namespace {
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> r;
    return r;
}
}  // namespace

CommandRegistration::CommandRegistration(Command command) {
    auto name = command.name;
    registry().emplace(std::move(name), std::move(command));
}

const std::map<std::string, Command>& commands() { return registry(); }

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

Args::Args(std::vector<std::string> words, std::set<std::string> flagNames) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            std::string name = w.substr(2);
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                options_[name.substr(0, eq)] = name.substr(eq + 1);
            } else if (flagNames.count(name)) {
                flags_.insert(name);
            } else {
                if (i + 1 >= words.size()) throw UsageError("option --" + name + " needs a value");
                options_[name] = words[++i];
            }
        } else {
            positionals_.push_back(w);
        }
    }
}

std::optional<std::string> Args::option(const std::string& name) {
    used_.insert(name);
    auto it = options_.find(name);
    if (it == options_.end()) return std::nullopt;
    return it->second;
}

std::string Args::requiredOption(const std::string& name) {
    auto v = option(name);
    if (!v) throw UsageError("option --" + name + " is required");
    return *v;
}

std::optional<double> Args::number(const std::string& name) {
    auto v = option(name);
    if (!v) return std::nullopt;
    auto d = parseNumber(*v);
    if (!d) throw UsageError("option --" + name + " needs a number, got \"" + *v + "\"");
    return d;
}

double Args::requiredNumber(const std::string& name) {
    auto v = number(name);
    if (!v) throw UsageError("option --" + name + " is required");
    return *v;
}

std::optional<long long> Args::integer(const std::string& name) {
    auto v = option(name);
    if (!v) return std::nullopt;
    long long out = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    if (ec != std::errc() || ptr != v->data() + v->size())
        throw UsageError("option --" + name + " needs a whole number, got \"" + *v + "\"");
    return out;
}

bool Args::flag(const std::string& name) {
    used_.insert(name);
    return flags_.count(name) > 0;
}

void Args::finish(std::size_t minPositional, std::size_t maxPositional) {
    for (const auto& [name, value] : options_)
        if (!used_.count(name)) throw UsageError("unknown option --" + name);
    for (const auto& name : flags_)
        if (!used_.count(name)) throw UsageError("unknown option --" + name);
    if (positionals_.size() < minPositional) throw UsageError("missing argument");
    if (positionals_.size() > maxPositional) throw UsageError("too many arguments");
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

Json& Json::set(const std::string& key, Json value) {
    auto& obj = std::get<Object>(value_);
    for (auto& kv : obj)
        if (kv.first == key) {
            kv.second = std::move(value);
            return *this;
        }
    obj.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

namespace {
void dumpString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char ch : s) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    out += '"';
}
}  // namespace

std::string Json::dump() const {
    std::string out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                out += std::isfinite(v) ? shortestNumber(v) : "null";
            } else if constexpr (std::is_same_v<T, std::string>) {
                dumpString(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i].dump();
                out += ']';
            } else {
                out += '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ',';
                    dumpString(out, v[i].first);
                    out += ':' + v[i].second.dump();
                }
                out += '}';
            }
        },
        value_);
    return out;
}

std::string Json::plain() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* d = std::get_if<double>(&value_)) return shortestNumber(*d);
    return dump();
}

void printResult(const Json& result, bool json) {
    if (json) {
        std::cout << result.dump() << "\n";
        return;
    }
    if (!result.isObject()) {
        std::cout << result.plain() << "\n";
        return;
    }
    for (const auto& [key, value] : result.asObject()) {
        if (value.isArray()) {
            std::cout << key << ":\n";
            for (const auto& item : value.asArray()) std::cout << "  " << item.plain() << "\n";
        } else {
            std::cout << key << ": " << value.plain() << "\n";
        }
    }
}

}  // namespace pluvora::cli
