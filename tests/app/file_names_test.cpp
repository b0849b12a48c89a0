// File names that are not UTF-8 (GBK names unpacked from an archive made on Windows): the program
// started with one opens it, shows it with replacement characters, saves back to the same bytes and
// keeps it so in the recent-file list.

#include "AppHarness.h"

#include "app/CHalyardDoc.h"
#include "app/CommandTable.h"
#include "app/PathBytes.h"
#include "app/RecentFiles.h"

#include "model/ProjectFile.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

using namespace tk880;

namespace {

const QString kReplacement(QChar::ReplacementCharacter);

// The project files in the folder, by their bytes.
std::set<std::string> namesIn(const QByteArray& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.constData())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name).find(".chg") != std::string::npos)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

class FileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pathsKeepTheirBytes_data();
    void pathsKeepTheirBytes();
    void nonUtf8NameOpensEditsAndSavesToTheSameBytes();
    void aFifoIsRefusedWithoutWaiting();
    void aRelativeNameKeepsItsBytesInTheRecentFiles();
};

void FileNamesTest::pathsKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("/tmp/a.chg") << QStringLiteral("/tmp/a.chg");
    QTest::newRow("utf-8") << QByteArray("项目.chg") << QStringLiteral("项目.chg");
    QTest::newRow("gbk") << QByteArray("\xC5\xE4\xD6\xC3.chg")
                         << kReplacement.repeated(4) + QStringLiteral(".chg");
    QTest::newRow("cut utf-8") << QByteArray("a\xE9\x80") << QStringLiteral("a") + kReplacement.repeated(2);
    QTest::newRow("utf-8 surrogate") << QByteArray("\xED\xA0\x80") << kReplacement.repeated(3);
    QTest::newRow("mixed") << QByteArray("项\xFF目")
                           << QStringLiteral("项") + kReplacement + QStringLiteral("目");
}

void FileNamesTest::pathsKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString path = pathFromLocalBytes(bytes);
    QCOMPARE(localBytesOfPath(path), bytes);
    QCOMPARE(shownPath(path), shown);
    QCOMPARE(pathHasRawBytes(path), shown.contains(kReplacement));
}

void FileNamesTest::nonUtf8NameOpensEditsAndSavesToTheSameBytes()
{
    test::AppHarness h;
    const QByteArray dir = QFile::encodeName(h.dir.path());
    const QByteArray bytes = dir + "/\xC5\xE4\xD6\xC3.chg";  // "配置" in GBK
    State project;
    project.model.apply(ModelChoice::Kvs600en);
    project.store().reset(project.model, project.flags);
    std::string error;
    QVERIFY(saveProjectFile(project, bytes.toStdString(), error));
    const std::set<std::string> before = namesIn(dir);

    QVERIFY(h.start(ModelChoice::Kv610qt, {pathFromLocalBytes(bytes)}));
    for (const auto& shown : h.app->prompter().shown())
        QVERIFY2(shown.kind != "inform", shown.text.c_str());
    QCOMPARE(h.state().model.deviceType, 5);
    QCOMPARE(h.app->document().title(), kReplacement.repeated(4) + QStringLiteral(".chg"));
    QVERIFY(h.frame().recentActions().front()->text().endsWith(kReplacement.repeated(4) +
                                                               QStringLiteral(".chg")));

    h.state().store().fieldbus[FieldbusField::BusAddress] = "9";
    h.state().flags.modified = true;
    h.action(cmd::FileSave)->trigger();
    QVERIFY(!h.state().flags.modified);
    QCOMPARE(namesIn(dir), before);  // the same name, no other file beside it
    State back;
    QVERIFY(loadProjectFile(back, bytes.toStdString(), error));
    QCOMPARE(back.store().fieldbus[FieldbusField::BusAddress], std::string("9"));

    // The list read again from the settings names the same bytes.
    RecentFiles again(h.app->settings());
    QCOMPARE(again.paths().size(), 1);
    QCOMPARE(localBytesOfPath(again.paths().front()), bytes);
    ::unlink(bytes.constData());  // QTemporaryDir removes by text names, which this one is not
}

// The program saves back to what it opened, so it opens only a regular file: a FIFO nobody writes
// to is refused at once with the reason (it would otherwise hold the start-up for ever).
void FileNamesTest::aFifoIsRefusedWithoutWaiting()
{
    test::AppHarness h;
    const QByteArray fifo = QFile::encodeName(h.dir.filePath(QStringLiteral("pipe.chg")));
    QCOMPARE(mkfifo(fifo.constData(), 0644), 0);
    QVERIFY(h.start(ModelChoice::Kvs600qt, {pathFromLocalBytes(fifo)}));
    bool refused = false;
    for (const auto& shown : h.app->prompter().shown())
        refused = refused || (shown.kind == "inform" && shown.text.find("它是管道") != std::string::npos);
    QVERIFY(refused);
    QCOMPARE(h.state().flags.newDocumentCount, 1);  // a new document instead
}

// A name given relative to the working folder (`tk880 配置.chg` in a shell) is listed with the
// folder's bytes before it, not with replacement characters.
void FileNamesTest::aRelativeNameKeepsItsBytesInTheRecentFiles()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    char before[PATH_MAX];
    QVERIFY(::getcwd(before, sizeof before));
    QCOMPARE(::chdir(QFile::encodeName(dir.path()).constData()), 0);
    RecentFiles recent(settings);
    recent.add(pathFromLocalBytes(QByteArray("./\xC5\xE4.chg")));
    QCOMPARE(::chdir(before), 0);
    QCOMPARE(localBytesOfPath(recent.paths().front()), QFile::encodeName(dir.path()) + "/\xC5\xE4.chg");
}

QTEST_MAIN(FileNamesTest)
#include "file_names_test.moc"
