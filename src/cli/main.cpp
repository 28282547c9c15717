// pluvora-cli COMMAND [ARGS...]: the calculations of Pluvora for scripting and checks.
#include <iostream>

#include "BuildSettings.h"
#include "cli/Cli.h"

using namespace pluvora::cli;

int main(int argc, char** argv) {
    CLI::App app{"The calculations of Pluvora for scripting and checks.", "pluvora-cli"};
    app.footer("Every command takes --json (one JSON object instead of \"key: value\" lines) and --help.\n"
               "Exit status: 0 success, 1 calculation or input error (the message on stderr), 2 wrong usage.");
    app.require_subcommand(1);
    // A repeated option counts with its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const auto& [name, command] : commands()) {
        CLI::App* sub = app.add_subcommand(name, command.description);
        command.declare(*sub);
        addFlag(*sub, "--json", "one JSON object on a line instead of \"key: value\" lines");
    }

    if (argc < 2) {
        std::cerr << app.help();
        return 2;
    }
    const std::string name = argv[1];
    if (name == "help") {
        std::cout << app.help();
        return 0;
    }
    if (name == "--version" || name == "version") {
        std::cout << "Pluvora " << pluvora::build::kVersion << "\n";
        return 0;
    }
    if (name.empty() || (name[0] != '-' && !commands().count(name))) {
        std::cerr << "pluvora-cli: unknown command \"" << name << "\"\n" << app.help();
        return 2;
    }

    const std::string where = "pluvora-cli" + (name[0] == '-' ? std::string() : " " + name);
    auto usageError = [&](const std::string& message) {
        std::cerr << where << ": " << message << "\nRun \"" << where << " --help\" for the usage.\n";
        return 2;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);  // the help of the command given, on stdout
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }

    CLI::App* sub = app.get_subcommands().front();
    const Command& command = commands().at(sub->get_name());
    try {
        Args args(*sub);
        return command.run(args, args.flag("--json"));
    } catch (const UsageError& e) {
        return usageError(e.what());
    } catch (const CommandError& e) {
        // An empty message ends the command silently, as the program ends silently.
        if (*e.what()) std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
