// The form's property store: reads with defaults, left-out defaults, a key written twice, the
// form file's round trip and its refusals.
#include "property_store.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// One bag.write call: the key, the value, and the default that the value is compared with to
// decide whether it is left out.
struct Write {
    QString key;
    QVariant value;
    QVariant defaultValue;
};
// One bag.read call: the key, the default the read falls back to, and the value the read must
// return.
struct Read {
    QString key;
    QVariant defaultValue;
    QVariant expected;
};

// The same bag after a trip through the form file.
PropertyBag ThroughFile(const PropertyBag& bag) {
    // Puts the bag under a single control, turns the store into JSON and parses it back, then
    // returns that control's bag. If parsing fails, the error is logged and an empty bag comes
    // back, so the caller's comparisons report the difference.
    PropertyStore store;
    store.bag(QStringLiteral("Ctl1"), QStringLiteral("TextBox")) = bag;
    QString error;
    const auto back = PropertyStore::fromJson(store.toJson(), &error);
    if (!back) {
        qWarning() << error;
        return {};
    }
    return *back->find(QStringLiteral("Ctl1"));
}

} // namespace

// The two lists must be known metatypes so that QTest columns can hold them.
Q_DECLARE_METATYPE(QList<Write>)
Q_DECLARE_METATYPE(QList<Read>)

class PropertyStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void readsAfterWrites_data() {
        QTest::addColumn<QList<Write>>("writes");
        QTest::addColumn<QList<Read>>("reads");
        // These are the two BackColor defaults the rows use, as ints; because windowBackground's
        // value has its top bit set, it is negative as an int.
        const QVariant white = 16777215;
        const QVariant windowBackground = static_cast<int>(0x80000005u);
        QTest::newRow("absent key gives the read's default")
            << QList<Write>{} << QList<Read>{{"Caption", "CheckBox1", "CheckBox1"}};
        // Writing the value equal to the write's default leaves the key out, so the read gets its
        // own default, which is a different one here.
        QTest::newRow("value equal to the write's default is left out")
            << QList<Write>{{"Caption", "CheckBox", "CheckBox"}}
            << QList<Read>{{"Caption", "CheckBox1", "CheckBox1"}};
        QTest::newRow("other value is kept") << QList<Write>{{"Caption", "Go", "CheckBox"}}
                                             << QList<Read>{{"Caption", "CheckBox1", "Go"}};
        QTest::newRow("no write default: always kept")
            << QList<Write>{{"TextStyle", 0, {}}} << QList<Read>{{"TextStyle", 5, 0}};
        // Reads of a key that is stored more than once take its entries in order: the first
        // BackColor read gets 255 and the second 65280, and the Enabled entry between them does
        // not get in the way.
        QTest::newRow("BackColor twice, both stored, read in order")
            << QList<Write>{{"BackColor", 255, windowBackground},
                            {"Enabled", true, true},
                            {"BackColor", 65280, white}}
            << QList<Read>{{"BackColor", windowBackground, 255}, {"BackColor", white, 65280}};
        // A left-out write still takes up its slot, so the first read gets its default and the
        // second read reaches 65280.
        QTest::newRow("first BackColor left out keeps the second in second place")
            << QList<Write>{{"BackColor", windowBackground, windowBackground},
                            {"BackColor", 65280, white}}
            << QList<Read>{{"BackColor", windowBackground, windowBackground},
                           {"BackColor", white, 65280}};
        QTest::newRow("second BackColor left out")
            << QList<Write>{{"BackColor", 255, windowBackground}, {"BackColor", white, white}}
            << QList<Read>{{"BackColor", windowBackground, 255}, {"BackColor", white, white}};
        // Once every entry of a key has been read, any further read falls back to its default.
        QTest::newRow("one stored entry, read twice: the second read gets its default")
            << QList<Write>{{"BackColor", 255, {}}}
            << QList<Read>{{"BackColor", 1, 255}, {"BackColor", 2, 2}};
        // "value" matches nothing, so the read returns its default 9, while "Value" finds the
        // stored 1.
        QTest::newRow("keys are case-sensitive")
            << QList<Write>{{"Value", 1, 0}} << QList<Read>{{"value", 9, 9}, {"Value", 0, 1}};
    }
    void readsAfterWrites() {
        QFETCH(QList<Write>, writes);
        QFETCH(QList<Read>, reads);
        PropertyBag bag;
        for (const Write& w : writes)
            bag.write(w.key, w.value, w.defaultValue);
        // The same reads run twice: first on the bag as written, then on a copy reloaded through
        // the form file, which the nullptr selects.
        for (PropertyBag* b : std::initializer_list<PropertyBag*>{&bag, nullptr}) {
            PropertyBag reloaded = ThroughFile(bag);
            PropertyBag& target = b ? *b : reloaded;
            // Each pass starts every key at its first entry, so reads from the earlier pass do not
            // carry over.
            target.rewind();
            for (const Read& r : reads) {
                QCOMPARE(target.read(r.key, r.defaultValue), r.expected);
            }
            // rewind() starts every key over at its first entry.
            target.rewind();
            // After the second rewind, the first read must give its expected value again.
            if (!reads.isEmpty()) {
                QCOMPARE(target.read(reads.first().key, reads.first().defaultValue),
                         reads.first().expected);
            }
        }
    }

    // Each value sits at an edge of what a JSON number can hold, or has a type that JSON cannot
    // express directly.
    void valuesSurviveTheFile_data() {
        QTest::addColumn<QVariant>("value");
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 40));
        image.setPixel(2, 1, qRgba(255, 0, 0, 255));
        QFont font(QStringLiteral("DejaVu Sans"), 11);
        font.setBold(true);
        QTest::newRow("bool") << QVariant(false);
        QTest::newRow("int, system colour") << QVariant(static_cast<int>(0x8000000Fu));
        QTest::newRow("int, minimum") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("uint, system colour") << QVariant(0x8000000Fu);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the file must keep
        // it as an integer.
        QTest::newRow("int64 beyond 53 bits")
            << QVariant(static_cast<qlonglong>(9007199254740993LL));
        // The largest 64-bit unsigned value, which is also past exact double precision.
        QTest::newRow("uint64") << QVariant(static_cast<qulonglong>(18446744073709551615ULL));
        QTest::newRow("double 0.1") << QVariant(0.1);
        QTest::newRow("double -1e-300") << QVariant(-1e-300);
        QTest::newRow("double max") << QVariant(std::numeric_limits<double>::max());
        // JSON has no literal for infinity, so the file has to carry this value some other way.
        QTest::newRow("double infinity") << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("float") << QVariant(1.1f);
        QTest::newRow("short") << QVariant::fromValue<short>(-3);
        QTest::newRow("string, Chinese") << QVariant(QStringLiteral("预 览"));
        QTest::newRow("string, empty") << QVariant(QString());
        QTest::newRow("string, quotes and newline") << QVariant(QStringLiteral("a\"b\\\nc"));
        QTest::newRow("font") << QVariant(font);
        QTest::newRow("image") << QVariant(image);
        QTest::newRow("null") << QVariant();
        QTest::newRow("colour (streamed whole)") << QVariant(QColor(1, 2, 3));
    }
    void valuesSurviveTheFile() {
        QFETCH(QVariant, value);
        PropertyBag bag;
        bag.write(QStringLiteral("K"), value);
        const PropertyBag back = ThroughFile(bag);
        // A single write of a value with no default gives exactly one entry, and that entry is
        // stored.
        QCOMPARE(back.entries().size(), 1);
        const QVariant read = back.entries().first().value;
        QVERIFY(back.entries().first().stored);
        // The type must survive the trip, except for short, which comes back as int.
        QCOMPARE(read.metaType(), value.metaType() == QMetaType::fromType<short>()
                                      ? QMetaType::fromType<int>() // kept as a 32-bit int
                                      : value.metaType());
        QCOMPARE(read, value);
        // The whole bag compares equal after the trip, except in the short case, where the type
        // changed.
        QVERIFY(back == bag || value.metaType() == QMetaType::fromType<short>());
    }

    void wholeStoreRoundTripKeepsOrderAndPlaces() {
        PropertyStore store;
        PropertyBag& text = store.bag(QStringLiteral("TxtCluster"), QStringLiteral("TextBox"));
        const int windowBack = static_cast<int>(0x80000005u);
        text.write("BackColor", windowBack, windowBack); // left out, holds the first place
        text.write("Alignment", 0, 0);                   // left out, holds no place
        text.write("Text", QStringLiteral("2"), QStringLiteral("Text1"));
        text.write("BackColor", 255, 16777215);
        PropertyBag& check = store.bag(QStringLiteral("ChkFcmOrHcm"), QStringLiteral("CheckBox"));
        check.write("Value", 1, 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("form.json"));
        QString error;
        // Saving into a temporary folder; on failure, error holds the reason, which the check
        // prints.
        QVERIFY2(store.save(path, &error), qPrintable(error));
        auto loaded = PropertyStore::load(path, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        // The loaded store equals the saved one, and its controls keep the order in which they
        // were added.
        QVERIFY(*loaded == store);
        QCOMPARE(loaded->controls().size(), 2);
        QCOMPARE(loaded->controls()[0].name, QStringLiteral("TxtCluster"));
        QCOMPARE(loaded->controls()[1].type, QStringLiteral("CheckBox"));
        // Only what a reader can tell apart is written: the place-holder, "Text", "BackColor".
        PropertyBag* bag = loaded->find(QStringLiteral("TxtCluster"));
        const auto& entries = bag->entries();
        // The three entries are the left-out BackColor slot, "Text", and the stored BackColor;
        // Alignment leaves nothing behind.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].stored, false);
        QCOMPARE(entries[1].key, QStringLiteral("Text"));
        // The first BackColor read meets the left-out slot and gets its default 1, and only the
        // second read reaches the stored 255.
        QCOMPARE(bag->read("BackColor", 1), QVariant(1));
        QCOMPARE(bag->read("BackColor", 2), QVariant(255));
    }

    // Each row is a document that fromJson must refuse.
    void refusesWhatIsNotAFormFile_data() {
        QTest::addColumn<QByteArray>("json");
        // A valid prefix up to the control list, so that the rows below differ only in the list.
        const QByteArray head = R"({"format":"clustrova-form","version":1,"controls":)";
        QTest::newRow("not JSON") << QByteArray("{\"format\":");
        QTest::newRow("array at the top") << QByteArray("[]");
        QTest::newRow("other format") << QByteArray(R"({"format":"x","version":1,"controls":[]})");
        QTest::newRow("newer version")
            << QByteArray(R"({"format":"clustrova-form","version":2,"controls":[]})");
        QTest::newRow("no control list")
            << QByteArray(R"({"format":"clustrova-form","version":1})");
        QTest::newRow("control without name") << head + R"([{"type":"TextBox"}])";
        QTest::newRow("control listed twice") << head + R"([{"name":"A"},{"name":"A"}])";
        QTest::newRow("property without key")
            << head + R"([{"name":"A","properties":[{"type":"int","value":1}]}])";
        QTest::newRow("fraction as int")
            << head + R"([{"name":"A","properties":[{"key":"K","type":"int","value":1.5}]}])";
        // 2147483648 is one more than the largest 32-bit int.
        QTest::newRow("int out of range")
            << head +
                   R"([{"name":"A","properties":[{"key":"K","type":"int","value":2147483648}]}])";
        QTest::newRow("text as bool")
            << head + R"([{"name":"A","properties":[{"key":"K","type":"bool","value":"yes"}]}])";
        QTest::newRow("unknown type")
            << head + R"([{"name":"A","properties":[{"key":"K","type":"money","value":1}]}])";
        // A value that is not a readable image.
        QTest::newRow("bad image")
            << head + R"([{"name":"A","properties":[{"key":"K","type":"image","value":"AAAA"}]}])";
    }
    void refusesWhatIsNotAFormFile() {
        QFETCH(QByteArray, json);
        QString error;
        // A refusal gives no store and always comes with a message.
        QVERIFY(!PropertyStore::fromJson(json, &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    void missingFileIsAnError() {
        QString error;
        // A path that does not exist fails with a message instead of giving an empty store.
        QVERIFY(!PropertyStore::load(QStringLiteral("/nonexistent/form.json"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// QTEST_MAIN supplies main and the application object that the font and image values need.
QTEST_MAIN(PropertyStoreTest)
#include "property_store_test.moc"
