// The native window and vantrel-cli agree: for each definition the bytes the command writes are the bytes the
// window saves after Load, "Devices" or "Actors" and "GO!", and the line it adds to an index is the one
// "Device.ini" puts on the clipboard; a definition with nothing to rewrite the command writes as it is. (The
// end-to-end tests hold the Win32 program to the same command.)
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include "qt/qt_window.h"
#include "shell/control_ids.h"

using namespace vantrel;

namespace {

struct Definition {
    const char* name;
    const char* module;
    std::string bytes;
    bool actors = false;
    bool cliAsItIs = false;  // nothing to rewrite: the command writes the file's own bytes
};

const Definition kDefinitions[] = {
    {"CrLf", "Pistol.rte", "AddDevice = HDFirearm\r\n\tFilePath = Pistol.rte/Images/Gun.png\r\n"},
    {"LoneLf", "Pistol.rte", "AddDevice = HDFirearm\n\tFilePath = Pistol.rte/Images/Gun.png\n\tX = 1\n"},
    {"Tabs", "Rifle.rte", "\tA\t=\tRifle.rte/\ta\r\n\t\t\tB = Rifle.rte/b\t\r\n\t\r\n", true},
    {"EightBit", "Pistol.rte", "N = Caf\xe9 Gr\xfc\xdf \xab\x96\xbb Pistol.rte/\xff\xfe\r\n\x80Pistol.rte/\x81\r\n"},
    {"LoneCrAndNoFinalBreak", "Pistol.rte", "A = Pistol.rte/a\rB = Pistol.rte/b\r\nC = Pistol.rte/c"},
    {"NoOccurrence", "Pistol.rte", "Nothing = Base.rte/Devices/x\r\nPISTOL.RTE/ pistol.rte\\ Pistol.rte\r\n", false,
     true},
    {"Empty", "Pistol.rte", "", false, true},
};

class QtCliAgreement : public ::testing::TestWithParam<Definition>, public qttest::QtWindowTest {
protected:
    void TearDown() override { EXPECT_EQ(modals.failure, "") << "no modal may be left unanswered"; }
    void settle() {
        for (int i = 0; i < 2000 && !modals.done(); ++i) QTest::qWait(5);
        ASSERT_EQ(modals.failure, "");
    }
};

TEST_P(QtCliAgreement, TheCommandWritesWhatTheNativeWindowSaves) {
    const Definition& d = GetParam();
    const std::string source = std::string("Mods/") + d.module + "/Def.ini";
    write(source, d.bytes);
    QDir().mkpath(QString::fromStdString(path("window")));

    modals.then(qttest::typeFileName(path(source)));
    click(kIdLoadButton);
    settle();
    click(d.actors ? kIdActorsButton : kIdDevicesButton);
    modals.then(qttest::typeFileName(path("window/Def.ini")));
    click(kIdGoButton);
    settle();
    click(kIdIncludeLineButton);
    const std::string includeLine = QGuiApplication::clipboard()->text().toStdString();

    write("Devices.ini", "");
    QDir().mkpath(QString::fromStdString(path("cli")));
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(VANTREL_CLI_PROGRAM),
              {QStringLiteral("convert"), d.actors ? QStringLiteral("--actors") : QStringLiteral("--devices"),
               QStringLiteral("--out"), QString::fromStdString(path("cli")), QStringLiteral("--index"),
               QString::fromStdString(path("Devices.ini")), QString::fromStdString(path(source))});
    ASSERT_TRUE(cli.waitForFinished(30000));
    const std::string said = cli.readAll().toStdString();
    ASSERT_EQ(cli.exitCode(), 0) << said;
    EXPECT_EQ(read("cli/Def.ini"), d.cliAsItIs ? d.bytes : read("window/Def.ini"));
    EXPECT_EQ(read("Devices.ini"), includeLine + "\r\n");
    EXPECT_EQ(read(source), d.bytes) << "both leave the source as it was";
}

INSTANTIATE_TEST_SUITE_P(Definitions, QtCliAgreement, ::testing::ValuesIn(kDefinitions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
