// Where the window writes its layer files: the program folder while it is writable, otherwise
// the user's data folder, made when it is chosen; the time label's tooltip names the folder
// either way.
//
// Root writes into any folder whatever its mode, so when run as root the test first becomes
// the unprivileged user "nobody", for whom a folder without write permission is read-only.

#include "button.h"
#include "fake_widget_host.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "layer_folder_choice.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Records each message text instead of showing a box, and answers both file prompts with an empty
// name, so whatever a failed run reports is left in `messages` for the test to compare.
class FakeDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget*, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&) override { return {}; }
    void ShowMessage(QWidget*, const QString& text, MessageKind) override { messages.append(text); }
    QStringList messages;
};

// Each call to TickCount adds 1000 to `now` and returns the new value, so two consecutive readings
// always differ by exactly 1000, the millisecond count the time label is checked against.
class FakeClock final : public TickClock {
  public:
    std::uint32_t TickCount() override { return now += 1000; }
    std::uint32_t now = 0;
};

// The window as the program builds it, its layer folder chosen from `programFolder`.
struct Harness {
    // Members are built in declaration order, so the layer folder is chosen, and made if the user
    // folder is picked, before the window exists; the controller is given the dialogs, clock,
    // random source and layers, all declared above it so they are built first.
    explicit Harness(const QString& programFolder)
        : layers(LayerFolderFor(programFolder)), window(host, *FrmFcm::StoredForm()),
          controller(window, dialogs, clock, random, layers) {
        // The window is connected to the controller before it is shown, so the first click in
        // RunPreview already reaches the controller.
        ConnectFrmFcm(window, controller);
        window.show();
    }
    FakeWidgetHost host;
    FakeDialogs dialogs;
    FakeClock clock;
    RandomSource random{5};
    FileLayerFolder layers;
    FrmFcm window;
    FrmFcmController controller;
};

// The spy is made before the click so a runFinished emitted during the click is still seen; the
// wait of up to 60 seconds happens only while the controller still reports a run after the click
// returns, which also covers a run that ends inside the click.
void RunPreview(Harness& harness) {
    QSignalSpy finished(&harness.controller, &FrmFcmController::runFinished);
    QTest::mouseClick(&harness.window.CmdPreview(), Qt::LeftButton, {},
                      harness.window.CmdPreview().rect().center());
    if (harness.controller.Running()) {
        QVERIFY(finished.wait(60000));
    }
}

// Counts only regular files matching *.BMP; a folder that does not exist lists nothing and counts
// 0.
int LayerFileCount(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.BMP")}, QDir::Files).size());
}

// True only when chmod succeeds; the path is encoded with Qt's file name encoding first.
bool SetMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class LayerFolderTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void userLayerFolder_data();
    void userLayerFolder();
    void folderWritable_data();
    void folderWritable();
    void runWritesIntoTheChosenFolder_data();
    void runWritesIntoTheChosenFolder();
    void aFolderThatCannotBeMadeIsReported();

  private:
    QString path(const QString& name) const { return m_folder->filePath(name); }

    // Rebuilt in init and released in cleanup, so every test function and data row starts from an
    // empty folder; holding it in a unique_ptr lets cleanup destroy it only after the modes of its
    // folders are restored.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void LayerFolderTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("home")));
    // HOME points inside the temporary folder and XDG_DATA_HOME is cleared, so a value from the
    // environment running the tests cannot move UserLayerFolder elsewhere.
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qunsetenv("XDG_DATA_HOME");
}

void LayerFolderTest::cleanup() {
    // Read-only folders in the test's folder would keep it from being removed.
    for (const QString& name :
         QDir(m_folder->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        SetMode(path(name), 0700);
    }
    m_folder.reset();
}

void LayerFolderTest::userLayerFolder_data() {
    QTest::addColumn<QByteArray>("xdgDataHome"); // "-": unset
    QTest::addColumn<QString>("folder");         // under the test's folder
    // With XDG_DATA_HOME unset, empty or relative, the folder falls back to
    // HOME/.local/share/clustrova/layers; "@" is replaced by the temporary folder's path, and a
    // trailing slash gives the same folder as none.
    QTest::newRow("unset: under HOME") << QByteArray("-") << "home/.local/share/clustrova/layers";
    QTest::newRow("empty: under HOME") << QByteArray("") << "home/.local/share/clustrova/layers";
    QTest::newRow("relative: ignored")
        << QByteArray("data") << "home/.local/share/clustrova/layers";
    QTest::newRow("absolute") << QByteArray("@/data") << "data/clustrova/layers";
    QTest::newRow("absolute with a slash") << QByteArray("@/data/") << "data/clustrova/layers";
}

void LayerFolderTest::userLayerFolder() {
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QString, folder);
    // "-" keeps the variable unset as init left it; any other value, the empty one included, is
    // set after "@" is replaced.
    if (xdgDataHome != "-") {
        xdgDataHome.replace("@", QFile::encodeName(m_folder->path()));
        qputenv("XDG_DATA_HOME", xdgDataHome);
    }
    QCOMPARE(UserLayerFolder(), path(folder));
}

void LayerFolderTest::folderWritable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode"); // 0: made as a file, not a folder
    QTest::addColumn<bool>("writable");
    // A folder counts as writable when it has both write and search bits for the owner: 0300
    // passes without read, 0600 fails without search; these rows hold only because main gives up
    // root.
    QTest::newRow("the user's folder") << "mine" << 0700 << true;
    QTest::newRow("write and search, no read") << "dropbox" << 0300 << true;
    QTest::newRow("read-only") << "installed" << 0555 << false;
    QTest::newRow("write without search") << "nosearch" << 0600 << false;
    QTest::newRow("a file") << "file" << 0 << false;
    QTest::newRow("missing") << "" << 0 << false;
}

void LayerFolderTest::folderWritable() {
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, writable);
    // The "missing" row passes an empty name and uses a path that is never created.
    const QString folder = name.isEmpty() ? path(QStringLiteral("missing")) : path(name);
    // Mode 0 with a name makes a regular file at the path; any other mode makes a folder and then
    // applies that mode.
    if (!name.isEmpty() && mode == 0) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (!name.isEmpty()) {
        QVERIFY(QDir(m_folder->path()).mkdir(name));
        QVERIFY(SetMode(folder, static_cast<mode_t>(mode)));
    }
    QCOMPARE(FolderWritable(folder), writable);
    // LayerFolderFor returns the folder itself when it is writable and the user's layer folder
    // otherwise.
    QCOMPARE(LayerFolderFor(folder), writable ? folder : UserLayerFolder());
}

void LayerFolderTest::runWritesIntoTheChosenFolder_data() {
    QTest::addColumn<bool>("programFolderWritable");
    QTest::newRow("run from its own folder: there") << true;
    QTest::newRow("installed read-only: the user's data folder") << false;
}

void LayerFolderTest::runWritesIntoTheChosenFolder() {
    QFETCH(bool, programFolderWritable);
    const QString program = path(QStringLiteral("bin"));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("bin")));
    // 0755 leaves the program folder writable by its owner; 0555 makes it read-only, so the user's
    // data folder is chosen.
    QVERIFY(SetMode(program, programFolderWritable ? 0755 : 0555));
    // The data folder does not exist yet: choosing it makes it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    const QString data = path(QStringLiteral("data/clustrova/layers"));

    Harness harness(program);
    QCOMPARE(QFileInfo(data).isDir(), !programFolderWritable); // made only when chosen
    QVERIFY(QTest::qWaitForWindowExposed(&harness.window));
    RunPreview(harness);
    QCOMPARE(harness.dialogs.messages, QStringList());
    const QString expected = programFolderWritable ? program : data;
    QCOMPARE(harness.layers.Folder(), expected);
    // The window's start values: 2 clusters from a thumbnail hard c-means start, 2 layers each.
    QCOMPARE(LayerFileCount(expected), 4);
    // The other folder gets no layer files, so a run writes into one place only.
    QCOMPARE(LayerFileCount(programFolderWritable ? data : program), 0);
    // The tooltip gives the count of layer files and the chosen folder in native separators.
    QCOMPARE(harness.window.LblTime().toolTip(),
             QStringLiteral("图层文件 4 个: %1").arg(QDir::toNativeSeparators(expected)));
    // Two clock readings around the run, each 1000 apart, give the 1000 milliseconds shown.
    QCOMPARE(harness.window.LblTime().text(), QStringLiteral("共用时1000毫秒!"));
}

// Both "bin" and "locked" are read-only, so the user's folder is chosen, yet its parent
// "locked/data" cannot be made under "locked".
void LayerFolderTest::aFolderThatCannotBeMadeIsReported() {
    const QString program = path(QStringLiteral("bin"));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("bin")));
    QVERIFY(SetMode(program, 0555));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("locked")));
    QVERIFY(SetMode(path(QStringLiteral("locked")), 0555));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("locked/data"))));
    const QString data = path(QStringLiteral("locked/data/clustrova/layers"));

    Harness harness(program);
    QCOMPARE(harness.layers.Folder(), data);
    // Failing to make the folder does not stop the window from being built; the failure only shows
    // once a run writes.
    QVERIFY(!QFileInfo::exists(data));
    // The label text before the run, to show that a failed run leaves it unchanged.
    const QString time = harness.window.LblTime().text();
    RunPreview(harness);
    // The run ends at its first layer file, and says where it could not write it.
    QCOMPARE(harness.dialogs.messages.size(), 1);
    // The message must begin with the prefix and the layer folder's path followed by "/"; QVERIFY2
    // prints the actual message when it does not.
    QVERIFY2(harness.dialogs.messages[0].startsWith(QStringLiteral("运算失败: %1/").arg(data)),
             qPrintable(harness.dialogs.messages[0]));
    QCOMPARE(harness.window.LblTime().text(), time);
    // A failed run sets no tooltip naming a folder.
    QVERIFY(harness.window.LblTime().toolTip().isEmpty());
}

int main(int argc, char* argv[]) {
    // Supplementary groups, then the group, then the user are dropped in that order, because once
    // the user id is not root the process may no longer change its groups; any failure exits with
    // 1 before a test runs, since under root the read-only rows would count as writable.
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        constexpr gid_t kNoGroup = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
            std::perror("layer_folder_test: cannot leave root's rights");
            return 1;
        }
    }
    // The application is made only after rights are dropped, so nothing it starts runs as root.
    QApplication application(argc, argv);
    LayerFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "layer_folder_test.moc"
