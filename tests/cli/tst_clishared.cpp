// Several tralbo-cli processes, roles and computers using one catalogue on the PostgreSQL server of
// the test run: no disc is lost, split or stored in part, and no message shows a password.

#include "catalogue/DiscNameList.h"
#include "ConcurrentTool.h"
#include "support/ServerDatabase.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList outputLines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCliShared : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { ServerDatabase::dropTemplate(); }
    void concurrentImportsTakeTurns();
    void roleWithoutPrivilegesIsToldSoAndStoresNothing();
    void freshComputerImportsIntoTheServer();
    void passwordsNeverShowInMessages();
};

// Each COPY sleeps, so that the two imports surely overlap: the second waits for the first and
// says so once, and each disc's records come out as one unbroken run of keys.
void TestCliShared::concurrentImportsTakeTurns()
{
    if (!ServerDatabase::available())
        QSKIP("needs the PostgreSQL server of pg_virtualenv");
    constexpr int Files = 3000;
    const QTemporaryDir folder;
    makeFolder(folder.filePath(u"eins"_s), Files);
    makeFolder(folder.filePath(u"zwei"_s), Files);
    const ServerDatabase server;
    server.query(u"CREATE FUNCTION slow_copy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 u"PERFORM pg_sleep(1); RETURN NULL; END $$"_s);
    server.query(u"CREATE TRIGGER slow_copy BEFORE INSERT ON cd FOR EACH STATEMENT EXECUTE "
                 u"FUNCTION slow_copy()"_s);

    std::vector<std::unique_ptr<QProcess>> imports;
    for (const QString &disc : {u"EINS"_s, u"ZWEI"_s})
        imports.push_back(startTool({u"import"_s, folder.filePath(disc.toLower()), u"--exe"_s,
                                     u"--name"_s, disc, u"--catalogue"_s, server.location()},
                                    folder.filePath(disc)));
    int waited = 0;
    for (const auto &import : imports) {
        QVERIFY(import->waitForFinished(120000));
        const QString err = QString::fromUtf8(import->readAllStandardError());
        QVERIFY2(import->exitStatus() == QProcess::NormalExit && import->exitCode() == 0,
                 qPrintable(err));
        waited += int(err.count(Waiting));
    }
    QCOMPARE(waited, 1);

    const Outcome discs = runTool({u"discs"_s, u"--catalogue"_s, server.location()}, German,
                                  folder.filePath(u"leser"_s));
    QCOMPARE(discs.exitCode, 0);
    QStringList listed = outputLines(discs.out);
    listed.sort();
    QCOMPARE(listed, (QStringList{u"EINS"_s, u"ZWEI"_s}));
    for (const QString &disc : {u"EINS"_s, u"ZWEI"_s}) {
        const QString run = server
                                .query(u"SELECT format('%s %s', count(*), max(nr) - min(nr) + 1) "
                                       u"FROM cd WHERE cd = '%1'"_s.arg(disc))
                                .toString();
        QCOMPARE(run, u"%1 %1"_s.arg(Files));
    }
}

// Reading is refused by the server and said as such; an import is refused before it stores.
void TestCliShared::roleWithoutPrivilegesIsToldSoAndStoresNothing()
{
    if (!ServerDatabase::available())
        QSKIP("needs the PostgreSQL server of pg_virtualenv");
    const QString role = u"tralbo_ohne_recht_%1"_s.arg(QCoreApplication::applicationPid());
    ServerDatabase::run(u"CREATE ROLE %1 LOGIN PASSWORD 'x'"_s.arg(role));
    // Declared before the database, so that the role goes after it.
    const auto dropRole =
        qScopeGuard([&] { ServerDatabase::run(u"DROP ROLE IF EXISTS %1"_s.arg(role)); });
    const QTemporaryDir folder;
    makeFolder(folder.filePath(u"disc"_s), 3);
    const ServerDatabase server;
    const QString asRole = server.location() + u" user=%1 password=x"_s.arg(role);
    const QString home = folder.filePath(u"home"_s);

    const Outcome search = runTool({u"search"_s, u"foo"_s, u"--catalogue"_s, asRole}, German, home);
    QCOMPARE(search.exitCode, 1);
    QVERIFY2(search.err.contains(u"Keine Berechtigung für den Katalog"_s) &&
                 !search.err.contains(u"nur zum Lesen"_s),
             qPrintable(search.err));

    const Outcome import = runTool({u"import"_s, folder.filePath(u"disc"_s), u"--exe"_s,
                                    u"--name"_s, u"VERBOTEN"_s, u"--catalogue"_s, asRole},
                                   German, home);
    QCOMPARE(import.exitCode, 1);
    QVERIFY2(import.err.contains(
                 u"Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden"_s),
             qPrintable(import.err));
    QCOMPARE(server.query(u"SELECT count(*) FROM cd"_s).toInt(), 0);
}

// A computer that never ran the program: no data folder, no CD.db beside the tool.
void TestCliShared::freshComputerImportsIntoTheServer()
{
    if (!ServerDatabase::available())
        QSKIP("needs the PostgreSQL server of pg_virtualenv");
    const QTemporaryDir folder;
    const QString program = folder.filePath(u"bin/tralbo-cli"_s);
    QVERIFY(QDir().mkpath(folder.filePath(u"bin"_s)));
    QVERIFY(QFile::copy(QStringLiteral(TRALBO_CLI), program));
    makeFolder(folder.filePath(u"disc/SUB"_s), 4);
    const QString home = folder.filePath(u"home"_s);
    const ServerDatabase server;

    const Outcome import =
        runTool({u"import"_s, folder.filePath(u"disc"_s), u"--exe"_s, u"--name"_s, u"A"_s,
                 u"--tree"_s, u"--catalogue"_s, server.location()},
                German, home, program);
    QVERIFY2(import.exitCode == 0, qPrintable(import.err));
    const QString dataFolder = home + u"/data/Olvane/Tralbo/"_s;
    QVERIFY(DiscNameList::load(dataFolder + u"Quilo.lst"_s).contains(u"A"_s));
    QCOMPARE(server.query(u"SELECT count(*) FROM cd WHERE cd = 'A'"_s).toInt(), 4);
    QCOMPARE(server.query(u"SELECT count(*) FROM trees WHERE disc = 'A'"_s).toInt(), 1);
}

void TestCliShared::passwordsNeverShowInMessages()
{
    const QTemporaryDir folder;
    for (const QString &location :
         {u"postgresql://leser:geheim@127.0.0.1:1/x?connect_timeout=1"_s,
          u"host=127.0.0.1 port=1 password=geheim dbname=x connect_timeout=1"_s}) {
        const Outcome outcome =
            runTool({u"discs"_s, u"--catalogue"_s, location}, German, folder.filePath(u"home"_s));
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(u"***"_s) && !outcome.err.contains(u"geheim"_s),
                 qPrintable(outcome.err));
    }
}

QTEST_GUILESS_MAIN(TestCliShared)
#include "tst_clishared.moc"
