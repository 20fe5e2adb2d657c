// The strings Qt draws in the window (message-box buttons, the text box's context menu, the
// save dialog's question) in Chinese once Qt's translations are installed, English when their
// file is missing; and the save dialog asking before it replaces a file.

#include "fake_widget_host.h"
#include "frm_fcm_rules.h"
#include "my_text_box.h"
#include "qt_translations.h"
#include "user_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

bool HasChinese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// The captions of a menu's actions, separators left out.
QStringList Captions(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            captions.append(action->text());
        }
    }
    return captions;
}

// A caption without the shortcut after its tab.
QString Words(const QString& caption) { return caption.section(QLatin1Char('\t'), 0, 0); }

// The captions of the menu a right click on `box` opens.
QStringList TextBoxMenuCaptions(MyTextBox& box) {
    QStringList captions;
    QTimer::singleShot(0, &box, [&captions] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            captions = Captions(*menu);
            menu->close();
        }
    });
    const QPoint at = box.editor()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box.editor()->mapToGlobal(at));
    QApplication::sendEvent(box.editor(), &event);
    return captions;
}

QString OkButtonText() {
    QMessageBox box(QMessageBox::NoIcon, kMessageCaption, QStringLiteral("x"), QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

// Qt's question before a file is replaced, as the save dialog words it.
QString ReplaceQuestion(const QString& fileName) {
    return QCoreApplication::translate("QFileDialog",
                                       "%1 already exists.\nDo you want to replace it?")
        .arg(fileName);
}

// What happened when the save dialog was asked to take a name.
struct SaveAttempt {
    QStringList questions; // the texts of the questions it asked
    bool accepted = false;
    QString file; // the file it gives when accepted
};

// Types `name` into a save dialog showing `folder`, presses Save and answers each question with
// `answer`.
SaveAttempt TrySave(const QString& folder, const QString& name,
                    QMessageBox::StandardButton answer) {
    const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(nullptr, kSaveFilter);
    dialog->setOption(QFileDialog::DontUseNativeDialog); // the offscreen platform has none
    dialog->setDirectory(folder);
    dialog->selectFile(name);
    SaveAttempt attempt;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &answering, [&attempt, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            attempt.questions.append(box->text());
            box->button(answer)->click();
        }
    });
    answering.start(10);
    // The Save button's slot (protected in QFileDialog), through the dialog's own override.
    QMetaObject::invokeMethod(dialog.get(), "accept", Qt::DirectConnection);
    attempt.accepted = dialog->result() == QDialog::Accepted;
    if (attempt.accepted) {
        attempt.file = dialog->selectedFiles().value(0);
    }
    return attempt;
}

} // namespace

class QtStringsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        // Each test starts with Qt's own English strings.
        if (m_translator != nullptr) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
            m_translator = nullptr;
        }
    }

    void missingTranslationsLeaveQtsEnglish() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        m_translator = InstallQtTranslations(empty.path());
        QCOMPARE(m_translator, nullptr);
        QCOMPARE(OkButtonText(), QStringLiteral("OK"));
        FakeWidgetHost host;
        MyTextBox box(host);
        box.resize(100, 24);
        box.show();
        const QStringList captions = TextBoxMenuCaptions(box);
        QVERIFY(!captions.isEmpty());
        QVERIFY(captions.front().startsWith(QStringLiteral("&Undo")));
    }

    void qtStringsAreChinese() {
        m_translator = InstallQtTranslations();
        QVERIFY2(m_translator != nullptr, qPrintable(QtTranslationsFolder()));

        const QString ok = OkButtonText();
        QVERIFY2(HasChinese(ok), qPrintable(ok));

        // The editor's usual menu, and the text box's own, which takes the same words.
        QLineEdit plain;
        const std::unique_ptr<QMenu> standard(plain.createStandardContextMenu());
        FakeWidgetHost host;
        MyTextBox box(host);
        box.resize(100, 24);
        box.show();
        const QStringList captions = TextBoxMenuCaptions(box);
        QStringList standardWords;
        for (const QString& caption : Captions(*standard)) {
            standardWords.append(Words(caption));
        }
        QCOMPARE(captions.size(), 7);
        for (const QString& caption : captions) {
            QVERIFY2(HasChinese(caption), qPrintable(caption));
            QVERIFY2(standardWords.contains(Words(caption)), qPrintable(caption));
        }

        QVERIFY(HasChinese(ReplaceQuestion(QStringLiteral("a.bmp"))));
    }

    void saveAsksBeforeReplacingAFile_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("file"); // in the folder; empty when not accepted
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("existing file, keep it") << "old.bmp" << no << true << false << "";
        QTest::newRow("existing file, replace it") << "old.bmp" << yes << true << true << "old.bmp";
        QTest::newRow("its name without .bmp") << "old" << no << true << false << "";
        QTest::newRow("its name in capitals, replace")
            << "OLD.BMP" << yes << false << true << "OLD.BMP";
        QTest::newRow("another extension gets .bmp") << "old.png" << no << true << false << "";
        QTest::newRow("a new name") << "new" << no << false << true << "new.bmp";
    }
    void saveAsksBeforeReplacingAFile() {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, accepted);
        QFETCH(QString, file);
        m_translator = InstallQtTranslations();
        QVERIFY(m_translator != nullptr);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : {QStringLiteral("old.bmp"), QStringLiteral("old.png.bmp")}) {
            QFile existing(folder.filePath(name));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("a picture");
        }

        const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(nullptr, kSaveFilter);
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);

        const SaveAttempt attempt =
            TrySave(folder.path(), typed, static_cast<QMessageBox::StandardButton>(answer));
        QCOMPARE(attempt.questions.size(), asked ? 1 : 0);
        if (asked) {
            // In Qt's words, in Chinese, naming the file that would be replaced.
            const QString replaced = BmpSaveName(typed);
            QCOMPARE(attempt.questions.front(), ReplaceQuestion(replaced));
            QVERIFY(HasChinese(attempt.questions.front()));
        }
        QCOMPARE(attempt.accepted, accepted);
        QCOMPARE(attempt.file, file.isEmpty() ? QString() : folder.filePath(file));
    }

  private:
    QTranslator* m_translator = nullptr;
};

QTEST_MAIN(QtStringsTest)
#include "qt_strings_test.moc"
