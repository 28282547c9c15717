// pluvora-cli COMMAND [ARGS...]: the calculations of Pluvora for scripting and checks.
#include <iostream>

#include "BuildSettings.h"
#include "cli/Cli.h"

using namespace pluvora::cli;

static void printUsage(std::ostream& out) {
    out << "usage: pluvora-cli COMMAND [ARGS...] [--json]\ncommands:\n";
    for (const auto& [name, cmd] : commands()) out << "  pluvora-cli " << cmd.usage << "\n";
}

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(std::cerr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return 0;
    }
    if (name == "--version" || name == "version") {
        std::cout << "Pluvora " << pluvora::build::kVersion << "\n";
        return 0;
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::cerr << "pluvora-cli: unknown command \"" << name << "\"\n";
        printUsage(std::cerr);
        return 2;
    }
    const Command& cmd = it->second;
    std::vector<std::string> words(argv + 2, argv + argc);
    auto flags = cmd.flags;
    flags.insert("json");
    try {
        Args args(words, flags);
        bool json = args.flag("json");
        return cmd.run(args, json);
    } catch (const UsageError& e) {
        std::cerr << "pluvora-cli " << name << ": " << e.what() << "\nusage: pluvora-cli " << cmd.usage << "\n";
        return 2;
    } catch (const CommandError& e) {
        // An empty message ends the command silently, as the program ends silently.
        if (*e.what()) std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
