// The settings file on its own: defaults, the write order of a new file, and writing
// into a file that holds more than the program's keys.
#include <QTemporaryDir>
#include <QTest>

#include "app/Settings.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

using pluvora::calc::InputField;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void missingFileReadsTheDefaults() {
        QTemporaryDir dir;
        const auto s = pluvora::app::loadSettings(dir.filePath("options.ini").toStdString());
        QVERIFY(s.showAreaDefine);
        QCOMPARE(s.calcType.value_or(0), 1);
        QVERIFY(!s.showMainFormulaOnly);
        QVERIFY(s.calcByInner);
        QCOMPARE(s.pipeIndex, -1);
        QCOMPARE(s.formulaIndex, 0);
        QCOMPARE(s.inputs[InputField::GouKuan], std::string("0.40"));
        QCOMPARE(s.inputs[InputField::GouCuCaoXiShu], std::string("0.013"));
        QVERIFY(s.inputs[InputField::RepeatYear].empty() && s.province.empty());
    }

    void newFileIsGbkWithLastDataFirstAndReadsBack() {
        QTemporaryDir dir;
        const std::string file = dir.filePath("options.ini").toStdString();
        pluvora::app::StoredSettings s;
        s.calcType = 4;
        s.showAreaDefine = false;
        s.calcByInner = false;
        s.province = "山东";
        s.city = "青岛";
        s.formulaIndex = -1;
        s.inputs[InputField::RepeatYear] = "abc";  // invalid texts are kept as they are
        s.pipeIndex = 7;
        s.inputs[InputField::GouKuan] = "";
        s.lastFolder = "/home/设计/图纸";
        pluvora::app::saveSettings(file, s);

        const std::string bytes = pluvora::platform::readFileBytes(file);
        const std::string text = pluvora::platform::gbkToUtf8(bytes);
        QVERIFY(bytes != text);  // written in GBK
        QVERIFY(text.find("[LASTDATA]") == 0);
        QVERIFY(text.find("[OPTIONS]") != std::string::npos);
        QVERIFY(text.find("[LASTDATA]", 1) == std::string::npos);  // one LASTDATA section
        QVERIFY(text.find("公式编号=-1\r\n") != std::string::npos);
        // Keys written after OPTIONS still join the LASTDATA section, in writing order.
        QVERIFY(text.find("明沟粗糙系数=") < text.find("计算类型序号=4"));
        QVERIFY(text.find("计算类型序号=4") < text.find("[OPTIONS]"));

        const auto back = pluvora::app::loadSettings(file);
        QCOMPARE(back.calcType.value_or(0), 4);
        QVERIFY(!back.showAreaDefine);
        QVERIFY(!back.calcByInner);
        QCOMPARE(back.province, std::string("山东"));
        QCOMPARE(back.city, std::string("青岛"));
        QCOMPARE(back.formulaIndex, -1);
        QCOMPARE(back.inputs[InputField::RepeatYear], std::string("abc"));
        QCOMPARE(back.pipeIndex, 7);
        QCOMPARE(back.inputs[InputField::GouKuan], std::string());
        // The file dialogs' last folder is an option.
        QVERIFY(text.find("最近文件夹=/home/设计/图纸\r\n") > text.find("[OPTIONS]"));
        QCOMPARE(back.lastFolder, std::string("/home/设计/图纸"));
    }

    // No checked mode: the mode key is not written, so the stored one stays.
    void noModeLeavesTheStoredMode() {
        QTemporaryDir dir;
        const std::string file = dir.filePath("options.ini").toStdString();
        pluvora::platform::writeFileAtomically(
            file, pluvora::platform::utf8ToGbk("[OPTIONS]\r\n显示适用范围图示=0\r\n[其他]\r\n键=值\r\n[LASTDATA]\r\n计算类型序号=2\r\n"));
        pluvora::app::StoredSettings s;
        s.calcType.reset();
        pluvora::app::saveSettings(file, s);
        const std::string text = pluvora::platform::gbkToUtf8(pluvora::platform::readFileBytes(file));
        QVERIFY(text.find("[OPTIONS]") == 0);
        QVERIFY(text.find("显示适用范围图示=1") != std::string::npos);
        QVERIFY(text.find("[其他]\r\n键=值\r\n") != std::string::npos);
        QCOMPARE(pluvora::app::loadSettings(file).calcType.value_or(0), 2);
    }

    void settingsFolderLiesUnderTheConfigurationFolder() {
        qputenv("XDG_CONFIG_HOME", "/tmp/xdg-test");
        QCOMPARE(pluvora::app::settingsFolderIn(pluvora::app::userConfigFolder()).string(),
                 std::string("/tmp/xdg-test/Merrowby/Ombrix"));
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", "/home/someone");
        QCOMPARE(pluvora::app::userConfigFolder().string(), std::string("/home/someone/.config"));
    }
};

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
