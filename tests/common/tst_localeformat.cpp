/*
 * Checks the day-number conversions and the locale-dependent text forms of dates and
 * floating-point numbers. The rows tie a QDateTime to a count of days, and LocaleFormat then turns
 * such counts into text and back. Its functions take no locale argument, so a test sets QLocale's
 * default first and the calls that follow depend on it. Besides fixed expected strings, the tests
 * use round trips and Qt's own formatting as a reference, and they check that a refused text
 * leaves the output variable alone.
 */
#include "common/daycount.h"
#include "common/localeformat.h"
#include "testenvironment.h"

#include <QLocale>

class TestLocaleFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, also when one has failed, so a
    // default locale set in one row cannot leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // QtTest pairs a test with the slot of the same name ending in _data and runs the test once
    // for each row added there.
    void dayCount_data();
    void dayCount();
    void formatsByLocale_data();
    void formatsByLocale();
    void roundTripToTheSecond_data();
    void roundTripToTheSecond();
    void otherLocaleCannotReadDate();
    void directFormatsAgreeWithQt_data();
    void directFormatsAgreeWithQt();
    void doubles_data();
    void doubles();
};

void TestLocaleFormat::dayCount_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    // The whole part counts days from 30 December 1899 and the fraction is the time of day: one
    // day plus 12/24 gives 1.5.
    QTest::newRow("noon next day") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    QTest::newRow("y2k") << QDateTime(QDate(2000, 1, 1), QTime(6, 0)) << 36526.25;
    // The fraction is a time of day even below zero: -1.25 is day -1 at 0.25 of a day, 06:00 on 29
    // December. Plain arithmetic on the number line would land on 18:00 the day before.
    QTest::newRow("before epoch keeps time positive") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
}

void TestLocaleFormat::dayCount()
{
    QFETCH(QDateTime, when);
    QFETCH(double, days);
    QCOMPARE(DateTimeToDays(when), days);
    QCOMPARE(DaysToDateTime(days), when);
}

void TestLocaleFormat::formatsByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("expected");
    const double afternoon = DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(13, 2, 3)));
    // A time of exactly midnight leaves the whole time part out of the text, as the two midnight
    // rows expect.
    const double midnight = DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    // Four-digit years and no time-zone name, whatever the locale's own format says.
    QTest::newRow("en_US") << "en_US" << afternoon << "3/4/2026 1:02:03 PM";
    QTest::newRow("de_DE") << "de_DE" << afternoon << "04.03.2026 13:02:03";
    QTest::newRow("en_US midnight") << "en_US" << midnight << "3/4/2026";
    QTest::newRow("de_DE midnight") << "de_DE" << midnight << "04.03.2026";
    // Zero is an ordinary day number here and prints as the epoch date, not as an empty text.
    QTest::newRow("no date") << "en_US" << 0.0 << "12/30/1899";
    QTest::newRow("C, month names") << "C" << afternoon << "4 Mar 2026 13:02:03";
}

void TestLocaleFormat::formatsByLocale()
{
    QFETCH(QString, locale);
    QFETCH(double, days);
    QFETCH(QString, expected);
    // This has to come before the call, since DateTimeToStr gets only the number and takes its
    // format from the default locale.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(LocaleFormat::DateTimeToStr(days), expected);
}

void TestLocaleFormat::roundTripToTheSecond_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* name : {"en_US", "de_DE", "en_GB", "fi_FI", "ja_JP", "C"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLocaleFormat::roundTripToTheSecond()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    const QList<QDateTime> moments = {
        QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1999, 1, 1), QTime(0, 0, 1)),
        QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0)), // inside a daylight-saving gap in Europe
        QDateTime(QDate(2030, 7, 1), QTime(12, 0)),
        QDateTime(QDate(1900, 2, 28), QTime(0, 0)),
    };
    // Date and time are compared as two separate values, so no QDateTime has to be rebuilt from
    // the number; inside a daylight-saving gap that could shift the hour.
    for (const QDateTime& moment : moments) {
        const double days = DateAndTimeToDays(moment.date(), moment.time());
        const QString text = LocaleFormat::DateTimeToStr(days);
        double back = -1;
        QVERIFY2(LocaleFormat::TryStrToDateTime(text, back), qPrintable(text));
        QDate date;
        QTime time;
        QVERIFY(DaysToDateAndTime(back, date, time));
        QCOMPARE(date, moment.date());
        // The text holds whole seconds, and the fraction must be cut off, not rounded:
        // 23:59:59.999 has to return as 23:59:59, while rounding up would move it to the next day.
        QCOMPARE(time, QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    }
}

void TestLocaleFormat::otherLocaleCannotReadDate()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Day 46000.5 is noon on 9 December 2025, so the text has slashes and a PM mark that the
    // German format does not accept.
    const QString text = LocaleFormat::DateTimeToStr(46000.5);
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // A recognisable start value shows that a failed read does not write to its output.
    double days = 123;
    QVERIFY(!LocaleFormat::TryStrToDateTime(text, days));
    QCOMPARE(days, 123.0);
    QVERIFY(!LocaleFormat::TryStrToDateTime(QString(), days));
    // The shape is right for German but the day does not exist, so the calendar is checked as well
    // as the pattern.
    QVERIFY(!LocaleFormat::TryStrToDateTime(QStringLiteral("31.02.2026"), days));
    // Years are stored with four digits: a two-digit year is no date we
    // wrote, not the year 26.
    QVERIFY(!LocaleFormat::TryStrToDateTime(QStringLiteral("14.03.26 15:09:26"), days));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QVERIFY(!LocaleFormat::TryStrToDateTime(QStringLiteral("3/14/26 3:09:26 PM"), days));
    QVERIFY(!LocaleFormat::TryStrToDateTime(QStringLiteral("3/14/026"), days));
    // The same text with a full year is accepted, which shows that the refusals above come from
    // the year and not from the rest of the form.
    QVERIFY(LocaleFormat::TryStrToDateTime(QStringLiteral("3/14/2026 3:09:26 PM"), days));
}

void TestLocaleFormat::directFormatsAgreeWithQt_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ru_RU", "fi_FI", "sv_SE", "ja_JP", "zh_CN",
                             "es_ES", "hu_HU", "tr_TR"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The common locales, the C locale of a machine without LANG among them,
// are read without Qt's parser, and what is written reads back through Qt's
// parser as well: a file stays readable by any copy.
void TestLocaleFormat::directFormatsAgreeWithQt()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    QVERIFY(LocaleFormat::ReadsAndWritesDirectly());
    // A default-constructed QLocale takes the default set above, so it must be created after that
    // call to serve as the reference.
    const QLocale qt;
    for (int month = 1; month <= 12; ++month) {
        // The day is twice the month, from 2 to 24, so the two are never equal and a swapped order
        // would show.
        const QDate date(2026, month, month * 2);
        // Hours run from 10 to 21 and cover both halves of the day, noon included; the one-digit
        // minute and second show whether zeros are padded.
        const QTime time(month + 9, 5, 7);
        const double days = DateAndTimeToDays(date, time);
        const QString text = LocaleFormat::DateTimeToStr(days);
        QCOMPARE(text,
                 qt.toString(date, LocaleFormat::shortDateFormat()) + u' '
                     + qt.toString(time, LocaleFormat::longTimeFormat()));
        double back = 0;
        QVERIFY2(LocaleFormat::TryStrToDateTime(text, back), qPrintable(text));
        QCOMPARE(back, days);
        // Names are compared as Qt's parser does, without regard to case.
        QVERIFY(LocaleFormat::TryStrToDateTime(text.toUpper(), back));
        QCOMPARE(back, days);
    }
}

void TestLocaleFormat::doubles_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("en half") << "en_US" << 1.5 << "1.5";
    QTest::newRow("de half") << "de_DE" << 1.5 << "1,5";
    QTest::newRow("en whole") << "en_US" << 12.0 << "12";
    QTest::newRow("en no grouping") << "en_US" << 1234567.25 << "1234567.25";
    QTest::newRow("de no grouping") << "de_DE" << 1234567.25 << "1234567,25";
    // The sum is stored as roughly 0.30000000000000004; at 15 significant digits that becomes 0.3.
    QTest::newRow("15 digits") << "en_US" << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << "de_DE" << -0.75 << "-0,75";
}

void TestLocaleFormat::doubles()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(LocaleFormat::FloatToStr(value), text);
    double back = 0;
    QVERIFY(LocaleFormat::TryStrToFloat(text, back));
    // The reference is Qt's reading of the text, not the original value, because the 15-digit form
    // may have dropped the last bits.
    QCOMPARE(back, QLocale(locale).toDouble(text));
    // A grouped number is not a number in a file: "1,5" must not read as 15.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    double untouched = 9;
    QVERIFY(!LocaleFormat::TryStrToFloat(QStringLiteral("1,5"), untouched));
    QVERIFY(!LocaleFormat::TryStrToFloat(QStringLiteral("abc"), untouched));
    QCOMPARE(untouched, 9.0);
}

VELLUM_TEST_MAIN(TestLocaleFormat)
#include "tst_localeformat.moc"
