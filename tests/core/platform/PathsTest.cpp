// The program folder of an installed program and where the files users write live.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PictureFolder.h"
#include "app/UpdateInstall.h"
#include "calc/PipeCatalogue.h"
#include "core/database/Fixture.h"
#include "database/UserFormulaFile.h"
#include "database/UserFormulaMaintenance.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "tools/PipeInfoEdit.h"

namespace fs = std::filesystem;
using namespace pluvora::platform;

namespace {

// Sets an environment variable for the life of the object (unset when `value` is nullopt).
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void touch(const fs::path& file, const std::string& bytes = "") {
    fs::create_directories(file.parent_path());
    writeFileAtomically(file, bytes);
}

// A program folder without write permission for anyone (0555); writable again at the end so
// that the temporary folder can be removed.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(const fs::path& p) : path(p) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    ~ReadOnlyFolder() { fs::permissions(path, fs::perms::owner_all); }
    fs::path path;
};

}  // namespace

TEST(ProgramFolder, InstalledLayoutOrTheProgramFileFolder) {
    fixture::TempFolder root;
    // prefix/bin with prefix/share/pluvora holding the marker: the share folder.
    touch(root.path / "usr/share/pluvora" / kInstalledMarkerName);
    fs::create_directories(root.path / "usr/bin");
    // The same without the marker, and the marker beside a folder not called "bin".
    fs::create_directories(root.path / "opt/share/pluvora");
    fs::create_directories(root.path / "opt/bin");
    touch(root.path / "share/pluvora" / kInstalledMarkerName);
    fs::create_directories(root.path / "build");

    struct Case {
        const char* exeFolder;
        const char* expected;
    } cases[] = {
        {"usr/bin", "usr/share/pluvora"},
        {"opt/bin", "opt/bin"},
        {"build", "build"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programFolderFor(root.path / c.exeFolder), root.path / c.expected) << c.exeFolder;
    EXPECT_TRUE(programFolder().is_absolute());
}

TEST(UserDataFolder, XdgDataHomeWhenAbsoluteElseHome) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/of/someone");
        EXPECT_EQ(userDataFolder(), fs::path("/data/of/someone/pluvora"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // not absolute: ignored, as the rule says
        EXPECT_EQ(userDataFolder(), fs::path("/home/someone/.local/share/pluvora"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(userDataFolder(), fs::path("/home/someone/.local/share/pluvora"));
    }
}

TEST(ProgramFolderWritable, MarkerModeBitsAndMissingFolder) {
    fixture::TempFolder plain;
    EXPECT_TRUE(programFolderWritable(plain.path));
    EXPECT_TRUE(programFolderWritable(plain.path / "not-there"));  // the write reports the folder's own error

    fixture::TempFolder installed;
    touch(installed.path / kInstalledMarkerName);
    EXPECT_FALSE(programFolderWritable(installed.path));  // even for the super-user

    fixture::TempFolder locked;
    {
        ReadOnlyFolder ro(locked.path);
        EXPECT_FALSE(programFolderWritable(locked.path));  // 0555: read-only even for the super-user
    }
    EXPECT_TRUE(programFolderWritable(locked.path));  // back to 0700
}

TEST(LocateUserFile, ProgramFolderWhenWritableElseTheUserCopyElseTheProgramFolderCopy) {
    fixture::TempFolder program, user;
    const fs::path name = "自定义暴雨强度公式.txt";
    const fs::path beside = program.path / name, own = user.path / name;

    struct Case {
        const char* what;
        bool writable, besideThere, ownThere;
        fs::path read, write;
        bool inUserData;
    } cases[] = {
        {"writable, nothing there", true, false, false, beside, beside, false},
        {"writable, only a user copy", true, false, true, beside, beside, false},
        {"read-only, nothing there", false, false, false, own, own, true},
        {"read-only, only the program folder's copy", false, true, false, beside, own, true},
        {"read-only, both", false, true, true, own, own, true},
        {"read-only, only the user copy", false, false, true, own, own, true},
    };
    for (const auto& c : cases) {
        fs::remove(beside);
        fs::remove(own);
        if (c.besideThere) touch(beside);
        if (c.ownThere) touch(own);
        const auto where = locateUserFile(program.path, name, user.path, c.writable);
        EXPECT_EQ(where.read, c.read) << c.what;
        EXPECT_EQ(where.write, c.write) << c.what;
        EXPECT_EQ(where.inUserDataFolder, c.inUserData) << c.what;
    }
}

// The files users write, through the classes that read and write them.
TEST(UserFilesOfAReadOnlyProgramFolder, FormulaFileMovesToTheUserDataFolderOnItsFirstChange) {
    using namespace pluvora::database;
    fixture::TempFolder program, data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path.string());
    const fs::path userFolder = data.path / "pluvora";
    const std::string shipped = utf8ToGbk("50001|北京|顺义|4369|1|1||1|1\r\n");
    program.write(kUserFormulaFileName, shipped);

    ReadOnlyFolder ro(program.path);
    UserFormulaFile first(program.path);
    first.load();  // read from the program folder: no user copy yet
    EXPECT_EQ(first.lines(), (std::vector<std::string>{"50001|北京|顺义|4369|1|1||1|1"}));
    EXPECT_FALSE(fs::exists(userFolder));  // reading makes nothing

    const auto out = deleteFormula(program.path, first.lines(), "101");  // a database formula: a deletion line
    ASSERT_TRUE(out.saved) << out.errorMessage;
    EXPECT_EQ(readFileBytes(program.path / kUserFormulaFileName), shipped);  // untouched
    // The user's copy keeps the encoding and line ends of the file it came from.
    EXPECT_EQ(readFileBytes(userFolder / kUserFormulaFileName), utf8ToGbk("50001|北京|顺义|4369|1|1||1|1\r\n0|101\r\n"));

    UserFormulaFile again(program.path);
    again.load();  // the user's copy now wins
    EXPECT_EQ(again.path(), userFolder / kUserFormulaFileName);
    EXPECT_EQ(again.lines().back(), "0|101");
}

TEST(UserFilesOfAReadOnlyProgramFolder, WritableProgramFolderKeepsItsFiles) {
    using namespace pluvora::database;
    fixture::TempFolder program, data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path.string());
    const auto out = storeFormula(program.path, {}, {{"北京", "延庆", "2001", "0.811", "8", "0.711"}, {}, std::nullopt});
    ASSERT_TRUE(out.saved) << out.errorMessage;
    EXPECT_TRUE(fs::exists(program.path / kUserFormulaFileName));
    EXPECT_FALSE(fs::exists(data.path / "pluvora"));
}

TEST(UserFilesOfAReadOnlyProgramFolder, CustomPipeFileAndPictureFolder) {
    using pluvora::calc::kCustomPipeFileName;
    using pluvora::calc::PipeCatalogue;
    fixture::TempFolder program, data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path.string());
    auto db = fixture::open();
    program.write(kCustomPipeFileName, utf8ToGbk("[甲管]\r\nDiamter=100\r\n"));
    ReadOnlyFolder ro(program.path);

    auto names = [&] { return PipeCatalogue(*db, program.path).LoadPipeMaterials().names; };
    EXPECT_EQ(names().back(), "甲管");  // the program folder's copy while the user has none
    touch(data.path / "pluvora" / kCustomPipeFileName, utf8ToGbk("[乙管]\r\nDiamter=100\r\n"));
    EXPECT_EQ(names().back(), "乙管");  // then the user's own

    pluvora::app::preparePictureFolder(program.path);
    EXPECT_FALSE(fs::exists(program.path / "res"));  // a read-only program folder is left alone
}

TEST(UserFilesOfAReadOnlyProgramFolder, PipeParametersSavedIntoTheUserCopy) {
    using pluvora::calc::kCustomPipeFileName;
    fixture::TempFolder program, data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path.string());
    const std::string shipped = utf8ToGbk("[甲管]\r\nDiamter=100\r\n");
    program.write(kCustomPipeFileName, shipped);
    pluvora::tools::PipeInfoForm form;
    form.rows = {{"200", "190"}};
    form.prefix = "DN";
    form.crudeRadio = "0.013";
    form.pipeType = "塑料管";

    {
        ReadOnlyFolder ro(program.path);
        const fs::path target = prepareUserFileForWriting(program.path, kCustomPipeFileName);
        EXPECT_EQ(target, data.path / "pluvora" / kCustomPipeFileName);
        pluvora::tools::savePipeInfo(target, "乙管", form);
        EXPECT_EQ(readFileBytes(program.path / kCustomPipeFileName), shipped);  // untouched
        const std::string own = gbkToUtf8(readFileBytes(target));
        EXPECT_NE(own.find("[甲管]"), std::string::npos) << own;  // the program folder's entries kept
        EXPECT_NE(own.find("[乙管]"), std::string::npos) << own;
        // A second save changes the user's copy, which is not replaced by the program folder's.
        form.prefix = "De";
        pluvora::tools::savePipeInfo(prepareUserFileForWriting(program.path, kCustomPipeFileName), "乙管", form);
        EXPECT_NE(gbkToUtf8(readFileBytes(target)).find("Prefix=De"), std::string::npos);
    }
    // A writable program folder is written in place.
    EXPECT_EQ(prepareUserFileForWriting(program.path, kCustomPipeFileName), program.path / kCustomPipeFileName);
}

TEST(ProgramFolderWritable, UpdatesRefusedInAnInstalledOrReadOnlyProgramFolder) {
    fixture::TempFolder installed, locked;
    touch(installed.path / kInstalledMarkerName);
    for (const fs::path& folder : {installed.path, locked.path}) {
        std::optional<ReadOnlyFolder> ro;
        if (folder == locked.path) ro.emplace(folder);
        try {
            pluvora::app::prepareUpdateFolder(folder);
            ADD_FAILURE() << "no refusal for " << folder;
        } catch (const pluvora::app::UpdateError& e) {
            EXPECT_NE(std::string(e.what()).find("不可写入"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(folder / "update")) << folder;
    }
    fixture::TempFolder writable;
    EXPECT_EQ(pluvora::app::prepareUpdateFolder(writable.path).parent_path(), writable.path / "update");
}
