// dbgen DATA_FOLDER OUT.db [--plain]
// Builds the shipped formula database from the text tables of DATA_FOLDER, encrypted
// with the database password build setting (--plain: unencrypted, for inspection).
#include <cstdio>
#include <cstring>
#include <exception>

#include "BuildSettings.h"
#include "database/builder/DatabaseBuilder.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--plain") != 0)) {
        std::fprintf(stderr, "usage: dbgen DATA_FOLDER OUT.db [--plain]\n");
        return 2;
    }
    try {
        pluvora::dbbuild::buildDatabaseFromFolder(argv[1], argv[2], argc == 4 ? "" : pluvora::build::kDatabasePassword);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
