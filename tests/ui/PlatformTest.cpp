// The platform layer under the window: the clock's text, the font names, the file dialog that
// keeps its name, and the memory figures a run is checked against.
#include <QFont>
#include <QFontInfo>
#include <QTest>

#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/FileDialog.h"
#include "ui/PlatformText.h"
#include "ui/RunMemory.h"

// Each test slot checks one function of the platform layer against fixed inputs, and each slot
// ending in _data supplies the rows that QFETCH reads in the slot of the same name.
class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test function, so windowsFontNamesResolveToIpaFonts sees the
    // substitutions in place.
    void initTestCase() { installFontSubstitutions(); }

    void dateTimeText_data();
    void dateTimeText();
    void windowsFontNamesResolveToIpaFonts_data();
    void windowsFontNamesResolveToIpaFonts();
    void fileDialogKeepsTheNameLastChosen();
    void bytesNeededForRun_data();
    void bytesNeededForRun();
    void memAvailableIsReadFromMeminfo_data();
    void memAvailableIsReadFromMeminfo();
    void cgroupLimitLessUsage_data();
    void cgroupLimitLessUsage();
};

void PlatformTest::dateTimeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // Every row is the whole expected text for one moment under one locale, so a change in field
    // order, separators, padding or suffixes fails the row.
    QTest::newRow("Japanese") << "ja_JP"
                              << "2024/01/02 3時04分05秒";
    QTest::newRow("American") << "en_US"
                              << "1/2/24 3:04:05 AM";
    QTest::newRow("German") << "de_DE"
                            << "02.01.24 03:04:05";
    QTest::newRow("C") << "C"
                       << "2 Jan 2024 03:04:05";
}

void PlatformTest::dateTimeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Each field has a different value (month 1, day 2, hour 3, minute 4, second 5), so a row
    // shows where each field lands and whether it is zero-padded, as in German "03" against
    // Japanese "3時".
    const QDateTime moment(QDate(2024, 1, 2), QTime(3, 4, 5));
    QCOMPARE(::dateTimeText(moment, QLocale(locale)), expected);
}

void PlatformTest::windowsFontNamesResolveToIpaFonts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("resolved");

    // The row names are the family names themselves, full-width letters included.
    QTest::newRow("ＭＳ Ｐゴシック") << "ＭＳ Ｐゴシック"
                                     << "IPAPGothic";
    QTest::newRow("ＭＳ Ｐ明朝") << "ＭＳ Ｐ明朝"
                                 << "IPAPMincho";
    QTest::newRow("MS UI Gothic") << "MS UI Gothic"
                                  << "IPAGothic";
}

void PlatformTest::windowsFontNamesResolveToIpaFonts()
{
    QFETCH(QString, family);
    QFETCH(QString, resolved);
    QFont font(family);
    font.setPixelSize(12);
    // QFontInfo reports the family actually matched, not the one asked for, so the comparison only
    // passes if the requested name is really substituted.
    QCOMPARE(QFontInfo(font).family(), resolved);
}

// The dialog starts with "*.sim". A cancel leaves the name as it was, and a choice replaces it.
// Each later request offers the name chosen last.
void PlatformTest::fileDialogKeepsTheNameLastChosen()
{
    ScriptedDialogs dialogs;
    FileDialog dialog(FileDialogKind::Save, dialogs);
    QCOMPARE(dialog.fileName(), QStringLiteral("*.sim"));

    dialogs.cancel();
    QVERIFY(!dialog.execute(nullptr));
    QCOMPARE(dialog.fileName(), QStringLiteral("*.sim"));

    dialogs.choose(QStringLiteral("/tmp/a.sim"));
    QVERIFY(dialog.execute(nullptr));
    QCOMPARE(dialog.fileName(), QStringLiteral("/tmp/a.sim"));

    dialogs.cancel();
    QVERIFY(!dialog.execute(nullptr));
    QCOMPARE(dialog.fileName(), QStringLiteral("/tmp/a.sim"));

    // There are three requests, one for each execute. The third offers "/tmp/a.sim", the name the
    // second one returned.
    QCOMPARE(dialogs.requests.size(), std::size_t{3});
    QCOMPARE(dialogs.requests[0].fileName, QStringLiteral("*.sim"));
    QCOMPARE(dialogs.requests[0].filter, QStringLiteral("Dizaruvadファイル (*.sim)"));
    QCOMPARE(dialogs.requests[0].kind, FileDialogKind::Save);
    QCOMPARE(dialogs.requests[2].fileName, QStringLiteral("/tmp/a.sim"));
}

void PlatformTest::bytesNeededForRun_data()
{
    QTest::addColumn<qulonglong>("records");
    QTest::addColumn<qulonglong>("capacity");
    QTest::addColumn<qulonglong>("bytes");

    // Worked numbers: 1000 records from a capacity of 0 need 28000 bytes, which is 28 per record.
    // 3000 records from 1000 need 2000 × 28 = 56000. A length at or below the capacity needs
    // nothing.
    QTest::newRow("first run") << 1000ull << 0ull << 28000ull;
    QTest::newRow("same length again") << 1000ull << 1000ull << 0ull;
    QTest::newRow("longer than before") << 3000ull << 1000ull << 56000ull;
    QTest::newRow("shorter than before") << 500ull << 1000ull << 0ull;
}

void PlatformTest::bytesNeededForRun()
{
    QFETCH(qulonglong, records);
    QFETCH(qulonglong, capacity);
    QFETCH(qulonglong, bytes);
    QCOMPARE(qulonglong{::bytesNeededForRun(records, capacity)}, bytes);
}

void PlatformTest::memAvailableIsReadFromMeminfo_data()
{
    QTest::addColumn<QString>("meminfo");
    QTest::addColumn<qlonglong>("bytes"); // -1: nothing

    // meminfo gives kB, so the expected bytes are the figure times 1024. In the second row, 4 kB
    // gives 4096.
    QTest::newRow("usual") << "MemTotal:       16314248 kB\nMemFree:         1229140 kB\nMemAvailable:    8123456 kB\n"
                           << 8123456ll * 1024;
    QTest::newRow("first line") << "MemAvailable: 4 kB\n" << 4096ll;
    // A missing MemAvailable line and a value that is not a number both yield no value; the -1
    // marks this.
    QTest::newRow("missing") << "MemTotal: 16314248 kB\nMemFree: 1229140 kB\n" << -1ll;
    QTest::newRow("garbled") << "MemAvailable: lots\n" << -1ll;
}

void PlatformTest::memAvailableIsReadFromMeminfo()
{
    QFETCH(QString, meminfo);
    QFETCH(qlonglong, bytes);
    const std::string text = meminfo.toStdString();
    const std::optional<std::uint64_t> parsed = parseMemAvailable(text);
    // Comparing has_value with bytes >= 0 makes every -1 row require an empty result. The number
    // itself is compared only when one is present.
    QCOMPARE(parsed.has_value(), bytes >= 0);
    if (parsed)
        QCOMPARE(static_cast<qlonglong>(*parsed), bytes);
}

void PlatformTest::cgroupLimitLessUsage_data()
{
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("current");
    QTest::addColumn<qlonglong>("bytes"); // -1: nothing

    // The result is limit less usage: 1000 − 400 = 600. Usage above the limit gives 0, not a
    // negative number. "max" means no limit, so there is no figure at all.
    QTest::newRow("limited") << "1000\n"
                             << "400\n"
                             << 600ll;
    QTest::newRow("over the limit") << "1000\n"
                                    << "1200\n"
                                    << 0ll;
    QTest::newRow("no limit") << "max\n"
                              << "400\n"
                              << -1ll;
}

void PlatformTest::cgroupLimitLessUsage()
{
    QFETCH(QString, max);
    QFETCH(QString, current);
    QFETCH(qlonglong, bytes);
    // Both inputs are passed as whole file texts, trailing newline included.
    const std::optional<std::uint64_t> left = cgroupMemoryLeft(max.toStdString(), current.toStdString());
    QCOMPARE(left.has_value(), bytes >= 0);
    if (left)
        QCOMPARE(static_cast<qlonglong>(*left), bytes);
}

WINDOW_TEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
