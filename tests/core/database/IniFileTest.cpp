#include <gtest/gtest.h>

#include "Fixture.h"
#include "platform/Encoding.h"
#include "platform/IniFile.h"

using namespace pluvora::platform;

namespace {

const std::string kText =
    "; 设置\r\n"
    "[OPTIONS]\r\n"
    "Width = 800 \r\n"
    "Name=\"带 空格\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Neg=-12\r\n"
    "Bad=12abc\r\n"
    "True=true\r\n"
    "\r\n"
    "[LastData]\r\n"
    "省份=北京\r\n"
    "noequals\r\n"
    "[options]\r\n"
    "Width=1\r\n";

}  // namespace

TEST(IniFileTest, ReadsLikePrivateProfileFiles) {
    fixture::TempFolder folder;
    folder.write("a.ini", utf8ToGbk(kText));
    IniFile ini(folder.path / "a.ini");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"OPTIONS", "LastData"}));
    EXPECT_TRUE(ini.sectionExists("lastdata"));
    EXPECT_FALSE(ini.sectionExists("Other"));
    EXPECT_EQ(ini.keys("Options"), (std::vector<std::string>{"Width", "Name", "Single", "Half", "Hex", "Dollar", "Neg",
                                                             "Bad", "True"}));

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case strings[] = {
        {"OPTIONS", "Width", "800"},   // trimmed; the first of two matching sections
        {"options", "WIDTH", "800"},   // case-insensitive names
        {"OPTIONS", "Name", "带 空格"}, // enclosing quotes removed
        {"OPTIONS", "Single", "x"},
        {"OPTIONS", "Half", "\"open"},
        {"LASTDATA", "省份", "北京"},
        {"LASTDATA", "noequals", "dflt"},
        {"OPTIONS", "Missing", "dflt"},
        {"Nowhere", "Width", "dflt"},
    };
    for (const auto& c : strings) EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.value) << c.key;

    struct IntCase {
        const char* key;
        long long value;
    };
    const IntCase ints[] = {{"Width", 800}, {"Hex", 31}, {"Dollar", 16}, {"Neg", -12},
                            {"Bad", 7},     {"True", 7}, {"Missing", 7}, {"Name", 7}};
    for (const auto& c : ints) EXPECT_EQ(ini.readInteger("OPTIONS", c.key, 7), c.value) << c.key;
    EXPECT_TRUE(ini.readBool("OPTIONS", "Width"));
    EXPECT_FALSE(ini.readBool("OPTIONS", "True", false));  // not a number: the default
    EXPECT_TRUE(ini.readBool("OPTIONS", "Missing", true));
    EXPECT_TRUE(ini.valueExists("options", "hex"));
    EXPECT_FALSE(ini.valueExists("options", "nothing"));
}

TEST(IniFileTest, WritesInPlaceAndKeepsEverythingElse) {
    fixture::TempFolder folder;
    folder.write("a.ini", utf8ToGbk(kText));
    {
        IniFile ini(folder.path / "a.ini");
        ini.writeString("options", "width", "1024");   // replaced in place, key spelling kept
        ini.writeInteger("OPTIONS", "New", 5);         // appended at the end of its section
        ini.writeBool("LastData", "Flag", true);
        ini.writeString("新节", "键", "值|2");          // new section at the end of the file
        ini.deleteKey("OPTIONS", "Bad");
        ini.save();
    }
    std::string expected = kText;
    expected.replace(expected.find("Width = 800 "), 12, "Width=1024");
    expected.replace(expected.find("Bad=12abc\r\n"), 11, "");
    expected.replace(expected.find("True=true\r\n"), 11, "True=true\r\nNew=5\r\n");
    expected.replace(expected.find("noequals\r\n"), 10, "noequals\r\nFlag=1\r\n");
    expected += "\r\n[新节]\r\n键=值|2\r\n";
    EXPECT_EQ(gbkToUtf8(folder.read("a.ini")), expected);

    IniFile again(folder.path / "a.ini");
    EXPECT_EQ(again.readInteger("OPTIONS", "Width"), 1024);
    EXPECT_EQ(again.readString("新节", "键"), "值|2");
    again.eraseSection("OPTIONS");
    EXPECT_EQ(again.sections(), (std::vector<std::string>{"LastData", "options", "新节"}));
}

TEST(IniFileTest, EncodingIsKeptAndNewFilesAreGbk) {
    fixture::TempFolder folder;
    const std::string utf8File = encodeText("[管]\r\nPrefix=dn\r\n", TextEncoding::Utf8Bom);
    folder.write("u.ini", utf8File);
    IniFile u(folder.path / "u.ini");
    EXPECT_EQ(u.readString("管", "Prefix"), "dn");
    u.writeString("管", "CrudeRadio", "0.009");
    u.save();
    EXPECT_EQ(folder.read("u.ini"), encodeText("[管]\r\nPrefix=dn\r\nCrudeRadio=0.009\r\n", TextEncoding::Utf8Bom));

    IniFile fresh(folder.path / "new.ini");
    EXPECT_TRUE(fresh.sections().empty());
    fresh.writeString("塑料管", "PipeType", "塑料管");
    fresh.save();
    EXPECT_EQ(folder.read("new.ini"), utf8ToGbk("[塑料管]\r\nPipeType=塑料管\r\n"));
}

TEST(IniFileTest, UnreadableFilesAndFailedWrites) {
    fixture::TempFolder folder;
    folder.write("bad.ini", "[\xFF]\r\n");
    EXPECT_THROW(IniFile(folder.path / "bad.ini"), IniFileError);

    IniFile nowhere(folder.path / "missing" / "x.ini");
    nowhere.writeString("a", "b", "c");
    EXPECT_THROW(nowhere.save(), IniFileError);

    folder.write("keep.ini", utf8ToGbk("[a]\r\nb=1\r\n"));
    IniFile keep(folder.path / "keep.ini");
    keep.writeString("a", "b", "😀");  // no GBK form
    EXPECT_THROW(keep.save(), IniFileError);
    EXPECT_EQ(folder.read("keep.ini"), utf8ToGbk("[a]\r\nb=1\r\n"));
}

// Lines added or removed anywhere leave every later section and key where a lookup finds
// it; a removed section makes the next one of the same name the one that counts.
TEST(IniFileTest, LookupsFollowEveryChangeOfTheLines) {
    fixture::TempFolder folder;
    folder.write("a.ini", "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n[A]\r\nk=3\r\nonly=3\r\n[c]\r\nk=4\r\n");
    IniFile ini(folder.path / "a.ini");
    auto values = [&] {
        std::string out;
        for (const char* s : {"a", "b", "c", "d"}) out += ini.readString(s, "k", "-");
        return out;
    };
    EXPECT_EQ(values(), "124-");
    EXPECT_EQ(ini.readString("a", "only", "-"), "-");  // in the second section of that name

    ini.writeString("a", "new", "x");  // a line inserted into the first section
    EXPECT_EQ(values(), "124-");
    EXPECT_EQ(ini.readString("A", "new"), "x");
    ini.writeString("d", "k", "5");  // a section appended
    EXPECT_EQ(values(), "1245");
    ini.deleteKey("b", "k");
    EXPECT_EQ(values(), "1-45");
    ini.eraseSection("a");  // the later [A] now counts
    EXPECT_EQ(values(), "3-45");
    EXPECT_EQ(ini.readString("a", "only"), "3");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"b", "A", "c", "d"}));
    ini.writeString("b", "k", "6");
    EXPECT_EQ(values(), "3645");
    EXPECT_EQ(ini.keys("A"), (std::vector<std::string>{"k", "only"}));
    ini.save();
    EXPECT_EQ(folder.read("a.ini"), "[b]\r\nk=6\r\n[A]\r\nk=3\r\nonly=3\r\n[c]\r\nk=4\r\n\r\n[d]\r\nk=5\r\n");
}
